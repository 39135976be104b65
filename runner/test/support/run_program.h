// Runs a program as a child process and captures what it prints, for output tests.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/mask.h"  // mask_varying, for the outputs of the programs run here

namespace runner_test {

struct ProgramResult {
  int exit_code = -1;  // -1 when the child ended by a signal
  std::string out;
  std::string err;
};

// Environment changes on top of the inherited environment: a value sets, nullopt removes.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct ProgramSpec {
  std::vector<std::string> argv;  // argv[0] is the program's path
  EnvChanges env;
  std::string stdin_bytes;
};

// Runs the program to its end with `stdin_bytes` on its standard input; throws when it cannot
// be started or does not end within minutes.
ProgramResult run_program(const ProgramSpec& spec);

// The platform the tests are built for, as the build describes it.
inline constexpr bool ON_WINDOWS = RUNNER_TEST_ON_WINDOWS;
inline constexpr const char* EXE_SUFFIX = RUNNER_TEST_EXE_SUFFIX;
inline constexpr char PATH_LIST_SEPARATOR = ON_WINDOWS ? ';' : ':';

// A different short text on every call, for names of files the tests leave in shared places.
std::string unique_tag();

// The absolute path of an installed program, looked up in the system's own directories first
// (a version-manager shim earlier on PATH starts slowly), then on PATH. Throws when missing.
std::string find_tool(const std::string& name);

// The path of a registry program built from runner/test/programs/NAME.cpp.
std::string program_path(const std::string& name);
// Runs programs/NAME with `args`. The thread count and capture come from the arguments alone
// (the environment's settings for them, and those of a test engine's protocol, are removed);
// TESTRUN_UNSTABLE is set, for the machine-readable formats; `env` is applied last.
ProgramResult run_fixture(const std::string& name, std::vector<std::string> args,
                          const EnvChanges& env = {});
// The same for any runner program: `argv` starts with its path.
ProgramResult run_runner_program(std::vector<std::string> argv, const EnvChanges& env = {});
// Runs programs/mr_reports (a small registry run through the machine-readable reports) with `args`.
ProgramResult run_reports(const std::vector<std::string>& args);
// The path of the runner's example program.
inline const std::string EXAMPLE_PATH = RUNNER_TEST_EXAMPLE;
// The contents of runner/test/expected/NAME.
std::string expected_file(const std::string& name);

}  // namespace runner_test

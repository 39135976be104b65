// Runs a program as a child process and captures what it prints, for output tests.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace runner_test {

struct ProgramResult {
  int exit_code = -1;  // -1 when the child ended by a signal
  std::string out;
  std::string err;
};

struct ProgramSpec {
  std::vector<std::string> argv;  // argv[0] is the program's path
  // Environment changes on top of the inherited environment: a value sets, nullopt removes.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::string stdin_bytes;
};

ProgramResult run_program(const ProgramSpec& spec);

// The absolute path of an installed program, looked up in the system's own directories first
// (a version-manager shim earlier on PATH starts slowly), then on PATH. Throws when missing.
std::string find_tool(const std::string& name);

// The path of a registry program built from runner/test/programs/NAME.cpp.
std::string program_path(const std::string& name);
// The contents of runner/test/expected/NAME.
std::string expected_file(const std::string& name);
// Replaces every "finished in X.XXs" with "finished in <T>s", " <X.XXXs>" with " <T>",
// and "(TID)" after a thread name with "(<tid>)", so outputs compare byte for byte.
std::string mask_varying(std::string text);

}  // namespace runner_test

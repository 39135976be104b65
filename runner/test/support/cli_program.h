// A runner program under test from the outside (the runner's fixture cli_names, the
// native_corvel suite) and what its runs must print, derived from its names in registry order,
// so that the command-line checks of support/cli_checks.h hold for any such program.
// Part of the runner_cli_checks library.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace runner_test {

using Words = std::vector<std::string>;
using Names = std::vector<std::string>;
using Env = std::vector<std::pair<std::string, std::string>>;

struct CliProgram {
  std::string path;
  Names names;  // in registry order
  // "test" or "benchmark", as the program's listing calls the entry `name`.
  std::function<std::string(const std::string& name)> kind_of;
  // The expected help text (a golden file, support/golden.h), whose usage line names
  // `usage_name` where the program prints the path it was started by.
  std::filesystem::path help_file;
  std::string usage_name;
};

struct CliRun {
  int exit_code = -1;  // -1 when the program ended by a signal
  std::string out;
  std::string err;
};

// Runs the program to its end with `words`, none of the runner's settings in its environment
// but `env`, so that a developer's settings cannot change what it prints.
CliRun run_cli(const CliProgram& program, const Words& words, const Env& env = {});

// The words after the program's path, for the context of a failed check.
std::string joined(const Words& words);

bool contains(const std::string& name, const char* part);

// The program's names that `kept` keeps, in registry order.
Names names_where(const CliProgram& program, const std::function<bool(const std::string&)>& kept);

// The lines of a listing of `names`, without the count.
std::string listing_lines(const CliProgram& program, const Names& names);

// A pretty listing of `names`: their lines and the count of each kind.
std::string listing(const CliProgram& program, const Names& names);

// A passing serial run of `names` in the pretty format, with the finish time masked.
std::string passing_run(const CliProgram& program, const Names& names);

}  // namespace runner_test

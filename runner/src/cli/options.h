// Turns the command line and the TESTRUN_* environment settings into RunnerOptions.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cli/environment.h"
#include "engine/runner_options.h"
#include "runner/runner.h"

namespace runner {

// The help text was printed on standard output; the process exits with status 0.
struct HelpPrinted {};
// The command line was rejected; runner_main prints "error: " + text and exits with 101.
struct OptionsError {
  std::string text;
};

using ParseResult = std::variant<RunnerOptions, HelpPrinted, OptionsError>;

// `args` are the command-line words, the program's name first. Malformed environment
// settings are fatal errors (see fatal.h).
ParseResult parse_options(const std::vector<std::string>& args);

// The same with the environment settings taken from `env` instead of the process.
ParseResult parse_options(const std::vector<std::string>& args, const EnvLookup& env);

// The help text for `program_name`, exactly as --help prints it.
std::string help_text(const std::string& program_name);

}  // namespace runner

// Turns the command line and the TESTRUN_* environment settings into RunnerOptions. The parser
// prints nothing: help, warnings and errors come back as data, and runner_main prints them.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cli/environment.h"
#include "engine/runner_options.h"
#include "runner/runner.h"

namespace runner {

// The command line was accepted. Each warning is printed on standard output as it is (without
// a line end added) before the run starts.
struct ParsedOptions {
  RunnerOptions options;
  std::vector<std::string> warnings;
  // Settings that were given but cannot take effect; each is printed on standard error, with a
  // line end, before the run starts.
  std::vector<std::string> notices;
};
// --help was given: runner_main prints `text` on standard output and exits with status 0.
struct HelpRequested {
  std::string text;
};
// The command line was rejected: runner_main prints "error: " + text and exits with 101.
struct OptionsError {
  std::string text;
};

// One of the above, or a malformed environment setting (SettingError, environment.h), which
// runner_main reports as a fatal error before it exits with 101.
using ParseResult = std::variant<ParsedOptions, HelpRequested, OptionsError, SettingError>;

// `args` are the command-line words, the program's name first; the environment settings come
// from the process.
ParseResult parse_options(const std::vector<std::string>& args);

// Whether unstable options need the setting and -Z, or the program opened the gate itself.
enum class UnstableGate { by_setting, open };

// The same with the environment settings taken from `env` instead of the process, and the gate
// as given instead of as the program set it.
ParseResult parse_options(const std::vector<std::string>& args, const EnvLookup& env,
                          UnstableGate gate = UnstableGate::by_setting);

// The gate as the program set it: open after runner::allow_unstable_options().
UnstableGate program_unstable_gate();

// The help text for `program_name`, exactly as --help prints it.
std::string help_text(const std::string& program_name);

}  // namespace runner

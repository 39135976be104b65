// Running the tool in the foreground: one run in a home with its arguments, environment
// changes and input, bounded by the run's safety limit.
#pragma once

#include <runner/source_location.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <subprocess/subprocess.h>

#include "support/checks.h"

namespace native_corvel {

// One foreground run of the tool in a home: arguments, environment changes and input.
class ToolCommand {
 public:
  ToolCommand();

  ToolCommand& add_arg(std::string arg);
  ToolCommand& set_env(std::string name, std::string value);
  ToolCommand& remove_env(std::string name);
  ToolCommand& set_stdin(std::string_view text);

  // Runs the tool to its end. Start and wait errors are returned; a run that outlasts the
  // safety limit is killed and fails the test here.
  RunResult run(Where where = Where::current());

 private:
  subprocess::SpawnSpec spec_;
  std::optional<std::string> input_;
};

// A run of the tool with the home's variables set (home_environment).
ToolCommand tool_command(const std::filesystem::path& home);

// Fails the test for a run that outlasted the safety limit and was killed, naming its command
// line and the limit.
[[noreturn]] void fail_hung(const subprocess::SpawnSpec& spec, Where where);

}  // namespace native_corvel

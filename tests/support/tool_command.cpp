// Foreground runs of the tool and the message of a run killed at the safety limit.
#include "support/tool_command.h"

#include <runner/runner.h>

#include <chrono>
#include <utility>
#include <variant>
#include <vector>

#include "support/isolated_home.h"
#include "support/suite_settings.h"

namespace native_corvel {
namespace {

using Clock = std::chrono::steady_clock;

// Joined with single spaces and no quoting, which is enough for a message but not for pasting into
// a shell: the arguments "a b" and "c" read as a b c.
std::string command_line(const subprocess::SpawnSpec& spec) {
  std::string line = spec.program;
  for (const std::string& arg : spec.args) line += " " + arg;
  return line;
}

}  // namespace

void fail_hung(const subprocess::SpawnSpec& spec, Where where) {
  runner::fail("tool still running after the " +
                   std::to_string(suite_settings().safety_limit.count()) +
                   " s safety limit, killed: " + command_line(spec),
               where);
}

ToolCommand::ToolCommand() {
  // The path is copied here, so the settings must be loaded before a command is built.
  spec_.program = suite_settings().tool_path;
}

ToolCommand& ToolCommand::add_arg(std::string arg) {
  spec_.args.push_back(std::move(arg));
  return *this;
}

ToolCommand& ToolCommand::set_env(std::string name, std::string value) {
  // Changes are appended, not merged. Spawning applies them in order and the last one for a name
  // wins, so a test can override a variable that tool_command has set.
  spec_.env.push_back({std::move(name), std::move(value)});
  return *this;
}

ToolCommand& ToolCommand::remove_env(std::string name) {
  // An entry without a value takes the variable out of the child's environment, which differs from
  // setting it to an empty string.
  spec_.env.push_back({std::move(name), std::nullopt});
  return *this;
}

ToolCommand& ToolCommand::set_stdin(std::string_view text) {
  input_ = std::string(text);
  return *this;
}

RunResult ToolCommand::run(Where where) {
  auto spawned = subprocess::Child::spawn(spec_);
  if (auto* error = std::get_if<subprocess::OsError>(&spawned)) return *error;
  // The deadline counts from after the spawn and covers feeding the input, draining both streams
  // and waiting for the exit.
  subprocess::Communicated done = subprocess::communicate(
      std::get<subprocess::Child>(spawned), input_, Clock::now() + suite_settings().safety_limit);
  if (auto* error = std::get_if<subprocess::OsError>(&done)) return *error;
  // The child is already killed by now. fail_hung does not return, so only a finished run reaches
  // the std::get below.
  if (std::holds_alternative<subprocess::TimedOut>(done)) fail_hung(spec_, where);
  auto& finished = std::get<subprocess::Finished>(done);
  return ToolResult{finished.status, std::move(finished.out), std::move(finished.err)};
}

ToolCommand tool_command(const std::filesystem::path& home) {
  ToolCommand command;
  for (subprocess::EnvChange& change : home_environment(home)) {
    // The dereference needs a value in every change, which home_environment gives for all its
    // variables.
    command.set_env(std::move(change.name), std::move(*change.value));
  }
  return command;
}

}  // namespace native_corvel

// Background runs of the tool: starting, reading to the end, bounded waits and the ending of
// a run its failed test no longer watches.
#include "support/background_tool.h"

#include <runner/runner.h>

#include <thread>
#include <utility>

#include "support/suite_settings.h"
#include "support/tool_command.h"

namespace native_corvel {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often a bounded wait looks for the tool's end.
constexpr auto EXIT_POLL_INTERVAL = 100ms;

}  // namespace

BackgroundTool::BackgroundTool(subprocess::Child child, subprocess::SpawnSpec spec)
    : child_(std::move(child)), spec_(std::move(spec)) {}

BackgroundTool::~BackgroundTool() {
  // A test that fails while the tool runs ends it, with all it started: nothing outlives the
  // test that no longer watches it.
  if (std::uncaught_exceptions() > exceptions_at_start_) child_.kill_and_reap();
}

subprocess::Pipe BackgroundTool::take_stdout(Where where) {
  subprocess::Pipe out = child_.take_stdout();
  if (!out.is_open()) runner::fail("poll stdout missing", where);
  return out;
}

ToolResult BackgroundTool::wait_result(std::string_view wait_failure_message, Where where) && {
  subprocess::Communicated done =
      subprocess::communicate(child_, std::nullopt, Clock::now() + suite_settings().safety_limit);
  if (auto* error = std::get_if<subprocess::OsError>(&done)) {
    fail_with_error(wait_failure_message, *error, where);
  }
  if (std::holds_alternative<subprocess::TimedOut>(done)) fail_hung(spec_, where);
  auto& finished = std::get<subprocess::Finished>(done);
  if (finished.read_error) fail_with_error(wait_failure_message, *finished.read_error, where);
  return ToolResult{finished.status, std::move(finished.out), std::move(finished.err)};
}

BackgroundTool start_background_tool(const IsolatedHome& home, std::vector<std::string> args,
                                     std::string_view start_failure_message, Where where) {
  subprocess::SpawnSpec spec{suite_settings().tool_path,    std::move(args),
                             home_environment(home.path()), subprocess::Stdio::inherit,
                             subprocess::Stdio::pipe,       subprocess::Stdio::pipe};
  auto spawned = subprocess::Child::spawn(spec);
  if (auto* error = std::get_if<subprocess::OsError>(&spawned)) {
    fail_with_error(start_failure_message, *error, where);
  }
  return BackgroundTool(std::get<subprocess::Child>(std::move(spawned)), std::move(spec));
}

BoundedWait wait_exit_within(BackgroundTool& tool, Clock::duration duration) {
  const auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline) {
    subprocess::TryWaitResult now = tool.try_wait();
    if (auto* error = std::get_if<subprocess::OsError>(&now)) return *error;
    if (auto* status = std::get_if<subprocess::ExitStatus>(&now)) {
      if (status->code == 0) return ExitedSuccessfully{};
      return ExitedUnsuccessfully{*status};
    }
    std::this_thread::sleep_for(EXIT_POLL_INTERVAL);
  }
  return DeadlinePassed{};
}

}  // namespace native_corvel

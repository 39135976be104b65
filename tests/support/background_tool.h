// The tool in the background: a run that goes on while the test does (a poll waiting for
// messages), read at its end or watched for its exit within a deadline.
#pragma once

#include <runner/source_location.h>

#include <chrono>
#include <exception>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <subprocess/subprocess.h>

#include "support/checks.h"
#include "support/isolated_home.h"

namespace native_corvel {

// A tool process that runs while the test goes on. Releasing the handle after the test passed
// closes its pipes but leaves the process running; after a failure it ends the process.
class BackgroundTool {
 public:
  BackgroundTool(subprocess::Child child, subprocess::SpawnSpec spec);
  BackgroundTool(BackgroundTool&&) = default;
  ~BackgroundTool();

  // The tool's standard output, for a reader of the test's own; fails the test if it is gone.
  subprocess::Pipe take_stdout(Where where = Where::current());

  subprocess::TryWaitResult try_wait() { return child_.try_wait(); }

  // Reads both output streams to their ends, waits for the process and hands back its
  // result; consumes the handle.
  ToolResult wait_result(std::string_view wait_failure_message, Where where = Where::current()) &&;

  void kill_and_reap() { child_.kill_and_reap(); }

 private:
  subprocess::Child child_;
  subprocess::SpawnSpec spec_;
  int exceptions_at_start_ = std::uncaught_exceptions();
};

// Starts the tool in the home with `args`, its output streams piped; a failure to start fails
// the test with `start_failure_message` and the error.
BackgroundTool start_background_tool(const IsolatedHome& home, std::vector<std::string> args,
                                     std::string_view start_failure_message,
                                     Where where = Where::current());

struct ExitedSuccessfully {};
struct ExitedUnsuccessfully {
  subprocess::ExitStatus status;
};
struct DeadlinePassed {};
using BoundedWait =
    std::variant<ExitedSuccessfully, ExitedUnsuccessfully, subprocess::OsError, DeadlinePassed>;

// Checks at once and then every tenth of a second whether the tool has ended; once `duration`
// has passed no further check is made.
BoundedWait wait_exit_within(BackgroundTool& tool, std::chrono::steady_clock::duration duration);

}  // namespace native_corvel

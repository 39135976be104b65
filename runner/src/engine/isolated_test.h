// The isolated mode (TESTRUN_ISOLATE=1): a test runs in a child process of this program, which
// runs that one test and reports it as a JSON event; a crash ends only the child.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "engine/child_outcome.h"
#include "engine/runner_options.h"
#include "runner/test_entry.h"
#include "subprocess/subprocess.h"

namespace runner {

// What a child is started with, worked out on the worker thread as its test starts.
struct IsolatedSettings {
  std::string program;            // this program's path
  std::vector<std::string> args;  // the options; "--exact -- NAME" follows them
  std::vector<subprocess::EnvChange> env;
  bool pass_through = false;  // --no-capture: the child's output goes to ours as it comes
};

// Whether the options ask for tests in child processes (this process is not such a child).
bool runs_isolated(const RunnerOptions& options);

// Whether `entry` runs in a child process even when the run is not isolated: a test that is to
// crash, or one with a timeout, which only ending its process can enforce.
bool needs_own_process(const TestEntry& entry, const RunnerOptions& options);

// The settings of the run with `options`; fatal when this program's path cannot be found.
IsolatedSettings isolated_settings(const RunnerOptions& options);

// Runs `entry` in a child process and waits for it; judge_child tells the result. Output the
// child wrote past its capture that is not the test's passes through to this process's
// standard output and error (with --no-capture, as it comes).
// Once the child has ended, its output pipes are waited for AFTER_EXIT_GRACE at most: what it
// left running in its group that still holds them is then ended, and the test's result is its
// own.
IsolatedRun run_isolated(const IsolatedSettings& settings, const TestEntry& entry);

// How long the pipes of an ended child are waited for.
inline constexpr std::chrono::milliseconds AFTER_EXIT_GRACE{250};

// Ends every child of the isolated mode still running, with everything in its group, without
// waiting for them (their tests' threads do). For a process about to end; safe on any thread.
void end_isolated_children();

}  // namespace runner

// The events of a run, and how each reaches the run state, the log file and the report.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/capture.h"
#include "engine/select.h"
#include "report/log_file.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

struct FilteredOut {
  std::size_t count;
};
struct RunStarted {
  std::size_t count;
  std::optional<std::uint64_t> shuffle_seed;
  // The selected tests in the order they start (TestStarted follows it), so that an abnormal
  // end can name those that never started.
  std::vector<SelectedTest> order;
};
struct TestStarted {
  TestEntry entry;
};
struct TestSlow {
  TestEntry entry;
};
struct TestFinished {
  CompletedTest test;
};
using RunEvent = std::variant<FilteredOut, RunStarted, TestStarted, TestSlow, TestFinished>;

// Owns the run state and hands each event on. FilteredOut only updates the state; RunStarted
// updates it before the report sees the event; TestStarted and TestSlow go to the report
// alone. A finished test goes to the log file and to the report first, and only then is it
// counted and its captured output moved into the state's lists.
//
// The sink also knows which tests are running, so that a process about to end abnormally can
// still name them and complete the reports (end_abnormally, from another thread).
class EventSink {
 public:
  // The run's duration counts from here. `keep_passed`: the run state lists the passing tests
  // (RunState::successes) for a report that reads them at the end (one that shows their
  // output, or a listener); otherwise a passing test is only counted, so that a run of many
  // tests does not keep every one.
  EventSink(Report& report, std::unique_ptr<LogFile> log_file, bool keep_passed);
  void deliver(RunEvent event);
  // Ends the run: its duration, the counts' check (`complete`: every selected test finished),
  // and the report's summary. Returns the report's verdict.
  bool finish(bool complete);
  // The tests still running fail with `kind` (Crashed, or TimeLimitExceeded when the run's
  // time ran out) and the message `how`, each with its output from `outputs`; those not started
  // yet are listed as not run (RunState::not_run), and the run ends as finish() would;
  // nothing is delivered afterwards. Returns their names, or nullopt when the sink stayed
  // busy (the thread that holds it may be the one that crashed) or the run had ended. A failed
  // report write is swallowed: the process is ending and says so itself.
  std::optional<std::vector<std::string>> end_abnormally(OutcomeKind kind, const std::string& how,
                                                         std::vector<TestOutput> outputs = {});

 private:
  void finished(CompletedTest& test);
  Report& report_;
  std::unique_ptr<LogFile> log_file_;
  const bool keep_passed_;
  RunState state_;
  std::chrono::steady_clock::time_point start_;
  // Not a timed mutex: ThreadSanitizer does not see a timed lock (see lock_within).
  std::mutex mutex_;
  std::vector<TestEntry> running_;
  // RunStarted's order, and how many of it have started.
  std::vector<SelectedTest> order_;
  std::size_t started_ = 0;
  bool ended_ = false;
};

}  // namespace runner

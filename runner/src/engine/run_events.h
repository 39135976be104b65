// The events of a run, and how each reaches the run state, the log file and the report.
#pragma once

#include <memory>
#include <variant>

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
class EventSink {
 public:
  EventSink(Report& report, std::unique_ptr<LogFile> log_file);
  void deliver(RunEvent event);
  RunState& state() { return state_; }

 private:
  void finished(CompletedTest& test);
  Report& report_;
  std::unique_ptr<LogFile> log_file_;
  RunState state_;
};

}  // namespace runner

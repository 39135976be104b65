// The events of a run and their effect on the run state before the report sees them.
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

// Owns the run state; hands each event to the report after its bookkeeping.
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

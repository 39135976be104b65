#include "report/junit_report.h"

#include <algorithm>
#include <cstring>

#include "runner/report.h"

namespace runner {
namespace {

void count_outcome(RunState& state, OutcomeKind kind) {
  if (is_failure(kind)) {
    ++state.failed;
  } else if (kind == OutcomeKind::Ok) {
    ++state.passed;
  } else if (kind == OutcomeKind::Ignored) {
    ++state.ignored;
  } else {
    ++state.measured;
  }
}

}  // namespace

void JunitReport::run_start(std::size_t count, std::optional<std::uint64_t>) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    total_ = count;
    run_start_ = Clock::now();
  }
  stream_->write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  stream_->complete_with_writer([this](const TextSink& sink) { write_snapshot_body(sink); });
}

void JunitReport::test_start(const TestEntry& entry) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_.emplace_back(entry, Clock::now());
  }
  stream_->changed(false);
}

void JunitReport::result(const CompletedTest& test) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto running = std::find_if(running_.begin(), running_.end(), [&](const auto& started) {
      const TestEntry& entry = started.first;
      return entry.name == test.entry.name || std::strcmp(entry.name, test.entry.name) == 0;
    });
    const TextSink to_cases = [&](std::string_view bytes) { cases_.append(bytes); };
    // A test that ran and has no time of its own was ended with the run (a crash, the run's
    // deadline): it ran from its start until now.
    if (running != running_.end() && detail_ == ReportDetail::file && !test.exec_time &&
        test.outcome.kind != OutcomeKind::Ignored) {
      CompletedTest timed = test;
      timed.exec_time = Clock::now() - running->second;
      write_junit_testcase(timed, show_output_, detail_, to_cases);
    } else {
      write_junit_testcase(test, show_output_, detail_, to_cases);
    }
    if (running != running_.end()) running_.erase(running);
    count_outcome(counted_, test.outcome.kind);
    errors_ += test.outcome.kind == OutcomeKind::Crashed;
  }
  stream_->changed(is_failure(test.outcome.kind));
}

void JunitReport::write_snapshot_body(const TextSink& sink) {
  RunState state;
  std::size_t errors;
  std::uint64_t written;
  std::vector<std::pair<TestEntry, Clock::time_point>> running;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state = counted_;
    state.total = total_;
    state.exec_time = Clock::now() - run_start_;
    errors = errors_;
    written = cases_.size();
    running = running_;
  }
  // The tests still running are what the report says if the process ends here: errors.
  state.failed += running.size();
  errors += running.size();
  sink(junit_suite_start(errors, state, detail_));
  cases_.read(0, written, sink);
  for (const auto& started : running) {
    write_junit_testcase(
        {0, started.first, {OutcomeKind::Crashed, RUNNING_AT_SNAPSHOT, {}}, std::nullopt, {}},
        show_output_, detail_, sink);
  }
  sink(junit_suite_end(state));
}

bool JunitReport::run_finish(const RunState& state) {
  std::size_t errors;
  std::uint64_t written;
  Clock::time_point run_start;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    errors = errors_;
    written = cases_.size();
    run_start = run_start_;
  }
  RunState timed = state;
  // The run's time is the engine's to measure; without it, the time since the run started.
  if (detail_ == ReportDetail::file && !state.exec_time) timed.exec_time = Clock::now() - run_start;
  stream_->write(junit_suite_start(errors, timed, detail_));
  if (!cases_.read(0, written, [&](std::string_view bytes) { stream_->write(bytes); }))
    throw OutputError("cannot read back the test cases of the JUnit report");
  stream_->write(junit_suite_end(timed));
  // The test cases are gone once the document is written (after the snapshots have stopped).
  const auto forget = [this] {
    std::lock_guard<std::mutex> lock(mutex_);
    cases_.clear();
    counted_ = RunState{};
    errors_ = 0;
  };
  try {
    stream_->finish();
  } catch (...) {
    forget();
    throw;
  }
  forget();
  return state.failed == 0;
}

}  // namespace runner

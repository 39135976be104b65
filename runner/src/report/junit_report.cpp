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
  stream_->complete_with([this] { return snapshot_body(); });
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
    results_.push_back(test);
    if (running != running_.end()) {
      // A test that ran and has no time of its own was ended with the run (a crash, the run's
      // deadline): it ran from its start until now.
      CompletedTest& kept = results_.back();
      if (detail_ == ReportDetail::file && !kept.exec_time &&
          kept.outcome.kind != OutcomeKind::Ignored)
        kept.exec_time = Clock::now() - running->second;
      running_.erase(running);
    }
  }
  stream_->changed(is_failure(test.outcome.kind));
}

std::string JunitReport::snapshot_body() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<CompletedTest> results = results_;
  for (const auto& started : running_)
    results.push_back(
        {0, started.first, {OutcomeKind::Crashed, RUNNING_AT_SNAPSHOT, {}}, std::nullopt, {}});
  RunState state;
  state.total = total_;
  state.exec_time = Clock::now() - run_start_;
  for (const CompletedTest& result : results) count_outcome(state, result.outcome.kind);
  return junit_document_body(results, state, show_output_, detail_);
}

bool JunitReport::run_finish(const RunState& state) {
  std::vector<CompletedTest> results;
  Clock::time_point run_start;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    results = std::move(results_);
    results_.clear();
    run_start = run_start_;
  }
  if (detail_ == ReportDetail::file && !state.exec_time) {
    // The run's time is the engine's to measure; without it, the time since the run started.
    RunState timed = state;
    timed.exec_time = Clock::now() - run_start;
    stream_->write(junit_document_body(results, timed, show_output_, detail_));
  } else {
    stream_->write(junit_document_body(results, state, show_output_, detail_));
  }
  stream_->finish();
  return state.failed == 0;
}

}  // namespace runner

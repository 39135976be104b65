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
  }
  stream_->write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  stream_->complete_with([this] { return snapshot_body(); });
}

void JunitReport::test_start(const TestEntry& entry) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_.push_back(entry);
  }
  stream_->changed(false);
}

void JunitReport::result(const CompletedTest& test) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto running = std::find_if(running_.begin(), running_.end(), [&](const TestEntry& entry) {
      return entry.name == test.entry.name || std::strcmp(entry.name, test.entry.name) == 0;
    });
    if (running != running_.end()) running_.erase(running);
    results_.push_back(test);
  }
  stream_->changed(is_failure(test.outcome.kind));
}

std::string JunitReport::snapshot_body() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<CompletedTest> results = results_;
  for (const TestEntry& entry : running_)
    results.push_back(
        {0, entry, {OutcomeKind::Crashed, RUNNING_AT_SNAPSHOT, {}}, std::nullopt, {}});
  RunState state;
  state.total = total_;
  for (const CompletedTest& result : results) count_outcome(state, result.outcome.kind);
  return junit_document_body(results, state, show_output_);
}

bool JunitReport::run_finish(const RunState& state) {
  std::vector<CompletedTest> results;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    results = std::move(results_);
    results_.clear();
  }
  stream_->write(junit_document_body(results, state, show_output_));
  stream_->finish();
  return state.failed == 0;
}

}  // namespace runner

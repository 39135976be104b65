#include "engine/run_events.h"
#include "runner/report.h"

namespace runner {

EventSink::EventSink(Report& report, std::unique_ptr<LogFile> log_file)
    : report_(report), log_file_(std::move(log_file)) {}

void EventSink::deliver(RunEvent event) {
  if (auto* filtered = std::get_if<FilteredOut>(&event)) {
    state_.filtered_out = filtered->count;
  } else if (auto* started = std::get_if<RunStarted>(&event)) {
    state_.total = started->count;
    report_.run_start(started->count, started->shuffle_seed);
  } else if (auto* test = std::get_if<TestStarted>(&event)) {
    report_.test_start(test->entry);
  } else if (auto* slow = std::get_if<TestSlow>(&event)) {
    report_.slow_test(slow->entry);
  } else {
    finished(std::get<TestFinished>(event).test);
  }
}

void EventSink::finished(CompletedTest& test) {
  if (log_file_) log_file_->write_result(test);
  report_.result(test);
  const TestOutcome& outcome = test.outcome;
  switch (outcome.kind) {
    case OutcomeKind::Ok:
      ++state_.passed;
      state_.successes.emplace_back(test.entry, std::move(test.captured));
      break;
    case OutcomeKind::Failed:
      ++state_.failed;
      state_.failures.emplace_back(test.entry, std::move(test.captured));
      break;
    case OutcomeKind::FailedWithMessage:
      ++state_.failed;
      state_.failures.emplace_back(test.entry,
                                   std::move(test.captured) + "note: " + outcome.message);
      break;
    case OutcomeKind::Ignored:
      ++state_.ignored;
      state_.ignores.emplace_back(test.entry, std::move(test.captured));
      break;
    case OutcomeKind::Benchmarked:
      ++state_.measured;
      break;
    case OutcomeKind::TimeLimitExceeded:
      ++state_.failed;
      state_.time_failures.emplace_back(test.entry, std::move(test.captured));
      break;
  }
}

}  // namespace runner

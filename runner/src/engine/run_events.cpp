/*
 * Turns the events of a run into counts, lists and report calls, one at a time under a single
 * mutex. Each event enters through deliver; a finished test goes on to the step that writes,
 * counts and stores it, which an abnormal end also uses for tests still running. Either way of
 * ending sets the same flag, after which deliver drops events and an abnormal end does nothing.
 */
#include "engine/run_events.h"

#include <algorithm>
#include <cstring>

#include "engine/fatal.h"
#include "engine/test_context.h"
#include "runner/report.h"

namespace runner {
namespace {

void check_counts(const RunState& state) {
  // Each finished test adds to exactly one counter, time-outs counting as failed: 5 passed, 2
  // failed and 1 ignored fit a total of 8.
  if (state.passed + state.failed + state.ignored + state.measured != state.total) {
    fatal("internal error: the counts of finished tests do not add up to the total");
  }
}

bool same_test(const TestEntry& a, const TestEntry& b) {
  // Equal pointers settle it cheaply; the text comparison covers equal names stored at different
  // addresses.
  return a.name == b.name || std::strcmp(a.name, b.name) == 0;
}

}  // namespace

EventSink::EventSink(Report& report, std::unique_ptr<LogFile> log_file, bool keep_passed)
    : report_(report),
      log_file_(std::move(log_file)),
      keep_passed_(keep_passed),
      start_(std::chrono::steady_clock::now()) {}

bool EventSink::finish(bool complete) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.exec_time = std::chrono::steady_clock::now() - start_;
  // A run that may stop early leaves selected tests uncounted, so the sum is checked only when the
  // caller vouches for completeness.
  if (complete) check_counts(state_);
  // Set before the report is called, so even if the summary throws, a later abnormal end does not
  // finish the report twice.
  ended_ = true;
  return report_.run_finish(state_);
}

std::optional<std::vector<std::string>> EventSink::end_abnormally(OutcomeKind kind,
                                                                  const std::string& how,
                                                                  std::vector<TestOutput> outputs) {
  // Long enough for any report write in progress, short enough not to stall a dying process.
  if (!lock_within(mutex_, std::chrono::seconds(2))) return std::nullopt;
  // The mutex is already held here; adopting it only makes sure that every return releases it.
  std::lock_guard<std::mutex> lock(mutex_, std::adopt_lock);
  if (ended_) return std::nullopt;
  ended_ = true;
  std::vector<std::string> names;
  try {
    // Iterates over a copy because finished() erases from running_, which would invalidate the
    // loop's iterators.
    for (TestEntry entry : std::vector<TestEntry>(running_)) {
      names.emplace_back(entry.name);
      std::string captured;
      for (TestOutput& output : outputs) {
        if (output.test_name == entry.name) captured = std::move(output.output);
      }
      CompletedTest test{0, entry, {kind, how, {}}, std::nullopt, std::move(captured)};
      finished(test);
    }
    // Depends on tests starting in the order of order_: with 5 ordered and 3 started, entries 3
    // and 4 are listed as not run.
    for (std::size_t i = started_; i < order_.size(); ++i)
      state_.not_run.push_back(order_[i].as_run());
    state_.exec_time = std::chrono::steady_clock::now() - start_;
    report_.run_finish(state_);
  } catch (const OutputError&) {
  }
  return names;
}

void EventSink::deliver(RunEvent event) {
  std::lock_guard<std::mutex> lock(mutex_);
  // After an abnormal end the process is going away; the reports are complete already.
  if (ended_) return;
  if (auto* filtered = std::get_if<FilteredOut>(&event)) {
    state_.filtered_out = filtered->count;
  } else if (auto* started = std::get_if<RunStarted>(&event)) {
    state_.total = started->count;
    order_ = std::move(started->order);
    report_.run_start(started->count, started->shuffle_seed);
  } else if (auto* test = std::get_if<TestStarted>(&event)) {
    running_.push_back(test->entry);
    ++started_;
    report_.test_start(test->entry);
  } else if (auto* slow = std::get_if<TestSlow>(&event)) {
    report_.slow_test(slow->entry);
  } else {
    finished(std::get<TestFinished>(event).test);
  }
}

void EventSink::finished(CompletedTest& test) {
  auto running = std::find_if(running_.begin(), running_.end(),
                              [&](const TestEntry& entry) { return same_test(entry, test.entry); });
  // A result without a matching start finds nothing, and erasing the end iterator would be
  // undefined.
  if (running != running_.end()) running_.erase(running);
  // Log and report must come before the switch, which moves the captured output out of the test.
  if (log_file_) log_file_->write_result(test);
  report_.result(test);
  const TestOutcome& outcome = test.outcome;
  switch (outcome.kind) {
    case OutcomeKind::Ok:
      ++state_.passed;
      if (keep_passed_)
        state_.successes.emplace_back(test.entry, CapturedOutput(std::move(test.captured)));
      break;
    case OutcomeKind::Failed:
    case OutcomeKind::FailedWithMessage:
    case OutcomeKind::Crashed:
      ++state_.failed;
      state_.failures.emplace_back(test.entry, CapturedOutput(std::move(test.captured)));
      break;
    case OutcomeKind::Ignored:
      ++state_.ignored;
      state_.ignores.emplace_back(test.entry, CapturedOutput(std::move(test.captured)));
      break;
    case OutcomeKind::Benchmarked:
      ++state_.measured;
      break;
    case OutcomeKind::TimeLimitExceeded:
      // Counted as a failure but listed apart, so failures.size() can be smaller than failed.
      ++state_.failed;
      state_.time_failures.emplace_back(test.entry, CapturedOutput(std::move(test.captured)));
      break;
  }
}

}  // namespace runner

#include "engine/run_test.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <utility>

#include "engine/bench_measurement.h"
#include "engine/bench_summary.h"
#include "engine/capture.h"
#include "engine/escaped_exception.h"
#include "engine/failure_report.h"
#include "engine/isolated_test.h"
#include "engine/outcome.h"
#include "engine/runner_options.h"
#include "engine/running_tests.h"
#include "engine/test_context.h"
#include "runner/check.h"
#include "runner/report.h"
#include "util/text.h"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

std::string entry_position(const TestEntry& entry) {
  if (entry.source_path == nullptr || *entry.source_path == '\0') return "<unknown>";
  return source_position(entry.source_path, entry.start_line, entry.start_col);
}

// A failure that did not come through fail() gets its report here, at the entry's position.
FailurePayload reported(const TestEntry& entry, FailurePayload payload) {
  print_failure_report(entry_position(entry), escaped_message(payload));
  return payload;
}

// How the entry's function ended: nullopt when it returned success or skipped (then `skipped`
// holds the reason).
std::optional<FailurePayload> call_entry(const TestEntry& entry, Bencher& bencher,
                                         std::optional<std::string>& skipped) {
  try {
    if (entry.test != nullptr) {
      if (std::optional<std::string> error = entry.test()) {
        return reported(entry, {true, *error});
      }
    } else if (entry.body != nullptr) {
      entry.body->run();
    } else {
      entry.bench(bencher);
    }
    return std::nullopt;
  } catch (const TestFailure& failure) {
    return FailurePayload{true, failure.message()};  // fail() printed its report already
  } catch (const TestSkipped& skip) {
    skipped = skip.reason();
    return std::nullopt;
  } catch (...) {
    return reported(entry, escaped_payload());
  }
}

// The test's failure is the first one recorded in its context (one the test caught, or one
// of a helper thread), else whatever ended its function.
std::optional<FailurePayload> call_test(const TestEntry& entry, TestContext& context,
                                        Bencher& bencher, std::optional<std::string>& skipped) {
  std::optional<FailurePayload> ended = call_entry(entry, bencher, skipped);
  if (std::optional<FailurePayload> recorded = context.failure()) return recorded;
  return ended;
}

struct TestRun {
  std::optional<FailurePayload> failure;
  std::optional<std::string> skipped;  // the reason, when the test skipped itself
  std::chrono::nanoseconds exec_time{};
  std::string captured;
};

// Calls the test with the calling thread's name and test context set to the test's, then
// restores both. The time is always measured, time options or not: the report files carry it,
// and a clock read per test costs next to nothing.
TestRun call_in_context(const TestEntry& entry, TestContext& context, Bencher& bencher) {
  TestContext* previous = thread_context();
  const char* previous_name = thread_display_name();
  set_thread_display_name(entry.name);
  set_thread_context(&context);
  detail::begin_test_notes();
  auto start = Clock::now();
  TestRun run;
  {
    LiveCapture live(context, entry.name);
    RunningTest running(context);
    run.failure = call_test(entry, context, bencher, run.skipped);
    // A skip on the test's own thread comes first; one of a thread that joined it, next.
    if (!run.skipped) run.skipped = running.helper_skip();
  }
  run.exec_time = Clock::now() - start;
  set_thread_context(previous);
  set_thread_display_name(previous_name);
  // Taken, not copied: what a helper thread still writes after the test lands nowhere either way.
  if (context.captures()) run.captured = context.take();
  return run;
}

// A text that lives as long as the process, for a skipped test's reason: the reports take it
// as the entry's ignore message, a pointer that every copy of the entry shares.
const char* lasting_text(std::string text) {
  static std::mutex* const mutex = new std::mutex;
  static auto* const texts = new std::deque<std::string>;
  std::lock_guard<std::mutex> lock(*mutex);
  return texts->emplace_back(std::move(text)).c_str();
}

// The outcome of a test that ran on a thread, and the entry as its reports see it.
TestOutcome judge(TestEntry& entry, const TestRun& run,
                  const std::optional<TimeOptions>& time_options) {
  if (!run.failure && run.skipped) {
    entry.ignore_message = lasting_text(*run.skipped);
    return {OutcomeKind::Ignored, {}, {}};
  }
  return classify_outcome(entry, run.failure ? &*run.failure : nullptr, time_options,
                          run.exec_time);
}

}  // namespace

CompletedTest run_test_here(const RunnerOptions& options, std::size_t id, const TestEntry& entry) {
  CompletedTest result;
  result.id = id;
  result.entry = entry;
  if (!options.run_tests || entry.ignore) {
    result.outcome = {OutcomeKind::Ignored, {}, {}};
    return result;
  }
  if (runs_isolated(options) || needs_own_process(entry, options)) {
    IsolatedRun run = run_isolated(isolated_settings(options), entry);
    result.outcome = std::move(run.outcome);
    if (result.outcome.kind == OutcomeKind::Ignored && !result.outcome.message.empty()) {
      result.entry.ignore_message = lasting_text(std::move(result.outcome.message));
      result.outcome.message.clear();
    }
    result.exec_time = run.exec_time;
    result.captured = std::move(run.captured);
    return result;
  }
  // A context of the test's own: a helper thread that adopted it and writes after the test
  // ended writes into it, never into the next test's.
  auto context = std::make_shared<TestContext>(!options.no_capture);
  Bencher once = BenchMeasurement::make(false);
  TestRun run = call_in_context(entry, *context, once);
  result.outcome = judge(result.entry, run, options.time_options);
  result.exec_time = run.exec_time;
  result.captured = std::move(run.captured);
  return result;
}

std::size_t test_stack_size(const RunnerOptions& options) {
  // Room for deep recursion in a test without asking every test for it.
  constexpr std::size_t DEFAULT_STACK = 2 * 1024 * 1024;
  return options.min_stack.value_or(DEFAULT_STACK);
}

CompletedTest run_benchmark(const RunnerOptions& options, std::size_t id, const TestEntry& entry) {
  Bencher bencher = BenchMeasurement::make(true);
  auto context = std::make_shared<TestContext>(!options.no_capture);
  TestRun run = call_in_context(entry, *context, bencher);
  TestEntry reported = entry;
  TestOutcome outcome = judge(reported, run, options.time_options);
  if (outcome.kind == OutcomeKind::Ok) {
    outcome = {OutcomeKind::Benchmarked, {}, summarize(bencher)};
  }
  return CompletedTest{id, reported, std::move(outcome), run.exec_time, std::move(run.captured)};
}

}  // namespace runner

#include "engine/run_test.h"

#include <algorithm>
#include <chrono>

#include "engine/bench_measurement.h"
#include "engine/capture.h"
#include "engine/failure_report.h"
#include "engine/outcome.h"
#include "engine/runner_options.h"
#include "platform/env.h"
#include "runner/report.h"
#include "util/fatal.h"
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
  std::string message =
      payload.is_text ? payload.text : "a value of type `" + payload.text + "` was thrown";
  print_failure_report(entry_position(entry), message);
  return payload;
}

std::optional<FailurePayload> call_test(const TestEntry& entry, Bencher& bencher) {
  try {
    if (entry.test != nullptr) {
      if (std::optional<std::string> error = entry.test()) {
        return reported(entry, {true, *error});
      }
    } else {
      entry.bench(bencher);
    }
    return std::nullopt;
  } catch (const TestFailure& failure) {
    return FailurePayload{true, failure.what()};  // fail() printed its report already
  } catch (const std::exception& error) {
    return reported(entry, {true, error.what()});
  } catch (const std::string& text) {
    return reported(entry, {true, text});
  } catch (const char* text) {
    return reported(entry, {true, text != nullptr ? text : ""});
  } catch (...) {
    return reported(entry, {false, current_exception_type_name()});
  }
}

struct TestRun {
  std::optional<FailurePayload> failure;
  std::optional<std::chrono::nanoseconds> exec_time;
  std::string captured;
};

// Calls the test with the calling thread's capture and name set to the test's, then
// restores both.
TestRun call_captured(const TestEntry& entry, bool no_capture, bool timed, Bencher& bencher) {
  std::shared_ptr<CaptureSink> previous = thread_capture();
  std::string previous_name = thread_display_name();
  set_thread_display_name(entry.name);
  auto sink = std::make_shared<CaptureSink>();
  if (!no_capture) set_thread_capture(sink);
  auto start = Clock::now();
  TestRun run;
  run.failure = call_test(entry, bencher);
  if (timed) run.exec_time = Clock::now() - start;
  set_thread_capture(previous);
  set_thread_display_name(previous_name);
  run.captured = sink->copy();
  return run;
}

struct ThreadJob {
  std::size_t id;
  TestEntry entry;
  bool no_capture;
  std::optional<TimeOptions> time_options;
  std::shared_ptr<ResultChannel> channel;

  void operator()() const {
    Bencher once = BenchMeasurement::make(false);
    TestRun run = call_captured(entry, no_capture, time_options.has_value(), once);
    TestOutcome outcome =
        classify_outcome(entry, run.failure ? &*run.failure : nullptr, time_options, run.exec_time);
    channel->send(
        CompletedTest{id, entry, std::move(outcome), run.exec_time, std::move(run.captured)});
  }
};

BenchSummary summarize(const Bencher& bencher) {
  std::vector<double> samples = BenchMeasurement::samples(bencher);
  BenchSummary summary;
  if (samples.empty()) return summary;
  std::sort(samples.begin(), samples.end());
  std::size_t n = samples.size();
  summary.median_ns = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  // The spread leaves out the outer 5% on each side, where scheduling noise lives.
  std::size_t trim = n / 20;
  summary.min_ns = samples[trim];
  summary.max_ns = samples[n - 1 - trim];
  for (double sample : samples) summary.total_ns += sample;
  if (bencher.bytes != 0 && summary.median_ns > 0) {
    // bytes per nanosecond, times 1e9 / 1e6, is megabytes per second.
    summary.mb_per_second =
        static_cast<std::uint64_t>(static_cast<double>(bencher.bytes) * 1000.0 / summary.median_ns);
  }
  return summary;
}

}  // namespace

std::size_t test_stack_size() {
  constexpr std::size_t DEFAULT_STACK = 2 * 1024 * 1024;
  std::optional<std::string> text = env_text(ENV_MIN_STACK);
  if (!text || text->empty() || text->size() > 19 ||
      !std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return DEFAULT_STACK;
  }
  return static_cast<std::size_t>(std::stoull(*text));
}

std::unique_ptr<OsThread> run_one(const RunnerOptions& options, bool force_ignore, std::size_t id,
                                  const TestEntry& entry,
                                  const std::shared_ptr<ResultChannel>& channel) {
  if (force_ignore || entry.ignore) {
    channel->send(CompletedTest{id, entry, {OutcomeKind::Ignored, {}, {}}, std::nullopt, {}});
    return nullptr;
  }
  ThreadJob job{id, entry, options.no_capture, options.time_options, channel};
  SpawnError error = SpawnError::none;
  std::string error_text;
  std::string name = entry.name;
  auto thread = start_os_thread(
      [job, name] {
        set_os_thread_name(name);
        job();
      },
      test_stack_size(), error, error_text);
  if (thread) return thread;
  if (error == SpawnError::would_block) {
    job();
    return nullptr;
  }
  fatal("failed to spawn thread to run test: " + error_text);
}

CompletedTest run_benchmark(const RunnerOptions& options, std::size_t id, const TestEntry& entry) {
  Bencher bencher = BenchMeasurement::make(true);
  TestRun run = call_captured(entry, options.no_capture, options.time_options.has_value(), bencher);
  TestOutcome outcome = classify_outcome(entry, run.failure ? &*run.failure : nullptr,
                                         options.time_options, run.exec_time);
  if (outcome.kind == OutcomeKind::Ok) {
    outcome = {OutcomeKind::Benchmarked, {}, summarize(bencher)};
  }
  return CompletedTest{id, entry, std::move(outcome), run.exec_time, std::move(run.captured)};
}

}  // namespace runner

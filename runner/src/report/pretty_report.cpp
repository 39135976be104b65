/*
 * Writes one console line per test, then the sections and the summary. A line has two halves, the
 * test's name and its outcome: with one thread test_start writes the first and result the second,
 * with several result writes both. result also keeps the test's note through ConsoleReport, and
 * run_finish ends the report from the totals in RunState.
 */
#include "report/pretty_report.h"

#include "report/time_options.h"
#include "runner/report.h"
#include "util/number_format.h"

namespace runner {

PrettyReport::PrettyReport(ReportOutput output, bool multithreaded,
                           std::optional<TimeOptions> time_options, bool show_output)
    : ConsoleReport(std::move(output), multithreaded, show_output),
      time_options_(std::move(time_options)) {}

void PrettyReport::discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t) {
  // Only a count of 1 drops the "s": 0 gives "0 tests", 1 gives "1 test".
  auto phrase = [](std::size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
  };
  if (tests != 0 || benchmarks != 0) output_.write_plain("\n");
  output_.write_plain(phrase(tests, "test") + ", " + phrase(benchmarks, "benchmark") + "\n");
}

// The name shows while the test runs. With several threads, names written here would mix with
// other tests' results.
void PrettyReport::test_start(const TestEntry& entry) {
  if (!multithreaded_) output_.write_plain(test_line_start(entry));
}

void PrettyReport::result(const CompletedTest& test) {
  keep_note(test);
  // Must come before the first write of the line; the flush() at the end ends the hold, so the
  // next test_start shows at once.
  output_.hold_flushes();
  if (multithreaded_) output_.write_plain(test_line_start(test.entry));
  write_outcome(test);
  write_time(test);
  output_.write_plain("\n");
  output_.flush();
}

void PrettyReport::write_outcome(const CompletedTest& test) {
  const TestOutcome& outcome = test.outcome;
  switch (outcome.kind) {
    case OutcomeKind::Ok:
      output_.write_colored("ok", Color::green);
      break;
    case OutcomeKind::Failed:
    case OutcomeKind::FailedWithMessage:
    case OutcomeKind::Crashed:
      output_.write_colored("FAILED", Color::red);
      break;
    case OutcomeKind::Ignored:
      // Checked first because std::string cannot be built from a null pointer.
      if (test.entry.ignore_message != nullptr) {
        output_.write_colored("ignored, " + std::string(test.entry.ignore_message), Color::yellow);
      } else {
        output_.write_colored("ignored", Color::yellow);
      }
      break;
    case OutcomeKind::TimeLimitExceeded:
      output_.write_colored("FAILED (time limit exceeded)", Color::red);
      break;
    case OutcomeKind::Benchmarked:
      output_.write_colored("bench", Color::cyan);
      output_.write_plain(": " + bench_summary_text(outcome.bench));
      break;
  }
}

// Below the warn threshold the time is plain; from it yellow, from the critical one red.
void PrettyReport::write_time(const CompletedTest& test) {
  if (!time_options_ || !test.exec_time) return;
  std::string text = " <" + fixed_decimal_seconds(*test.exec_time, 3) + "s>";
  TimeThreshold threshold = time_options_->threshold_for(test.entry.test_kind);
  // The higher limit is tested first, or the warn branch would take its times too. With warn 0.5 s
  // and critical 1 s, 0.5 s is yellow and 1 s red.
  if (*test.exec_time >= threshold.critical) {
    output_.write_colored(text, Color::red);
  } else if (*test.exec_time >= threshold.warn) {
    output_.write_colored(text, Color::yellow);
  } else {
    output_.write_plain(text);
  }
}

bool PrettyReport::run_finish(const RunState& state) {
  if (show_output_) write_results(state.successes, "successes");
  if (state.failed > 0) {
    if (!state.failures.empty()) write_results(state.failures, "failures");
    if (!state.time_failures.empty()) {
      write_results(state.time_failures, "failures (time limit exceeded)");
    }
  }
  write_summary(state);
  // The verdict rests on the count of failures, not on which sections were written.
  return state.failed == 0;
}

}  // namespace runner

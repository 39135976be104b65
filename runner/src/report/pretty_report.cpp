#include "report/pretty_report.h"

#include "engine/runner_options.h"
#include "report/console_report.h"
#include "runner/report.h"
#include "util/number_format.h"

namespace runner {

PrettyReport::PrettyReport(ReportOutput output, bool use_color, bool multithreaded,
                           std::optional<TimeOptions> time_options, bool show_output)
    : output_(std::move(output)),
      use_color_(use_color),
      multithreaded_(multithreaded),
      time_options_(std::move(time_options)),
      show_output_(show_output) {}

void PrettyReport::discovery_start() {}

void PrettyReport::discovered(const TestEntry& entry, std::string_view kind) {
  output_.write_plain(std::string(entry.name) + ": " + std::string(kind) + "\n");
}

void PrettyReport::discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t) {
  auto phrase = [](std::size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
  };
  if (tests != 0 || benchmarks != 0) output_.write_plain("\n");
  output_.write_plain(phrase(tests, "test") + ", " + phrase(benchmarks, "benchmark") + "\n");
}

void PrettyReport::run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
  output_.write_plain(run_header(count, shuffle_seed));
}

void PrettyReport::test_start(const TestEntry& entry) {
  if (!multithreaded_) output_.write_plain(test_line_start(entry));
}

void PrettyReport::slow_test(const TestEntry& entry) {
  output_.write_plain(slow_test_notice(entry));
}

void PrettyReport::result(const CompletedTest& test) {
  if (multithreaded_) output_.write_plain(test_line_start(test.entry));
  write_outcome(test);
  write_time(test);
  output_.write_plain("\n");
}

void PrettyReport::write_outcome(const CompletedTest& test) {
  const TestOutcome& outcome = test.outcome;
  switch (outcome.kind) {
    case OutcomeKind::Ok:
      output_.write_colored("ok", Color::green, use_color_);
      break;
    case OutcomeKind::Failed:
    case OutcomeKind::FailedWithMessage:
      output_.write_colored("FAILED", Color::red, use_color_);
      break;
    case OutcomeKind::Ignored:
      if (test.entry.ignore_message != nullptr) {
        output_.write_colored("ignored, " + std::string(test.entry.ignore_message), Color::yellow,
                              use_color_);
      } else {
        output_.write_colored("ignored", Color::yellow, use_color_);
      }
      break;
    case OutcomeKind::TimeLimitExceeded:
      output_.write_colored("FAILED (time limit exceeded)", Color::red, use_color_);
      break;
    case OutcomeKind::Benchmarked:
      output_.write_colored("bench", Color::cyan, use_color_);
      output_.write_plain(": " + bench_summary_text(outcome.bench));
      break;
  }
}

void PrettyReport::write_time(const CompletedTest& test) {
  if (!time_options_ || !test.exec_time) return;
  std::string text = " <" + fixed_decimal_seconds(*test.exec_time, 3) + "s>";
  TimeThreshold threshold = time_options_->threshold_for(test.entry.test_kind);
  if (use_color_ && *test.exec_time >= threshold.critical) {
    output_.write_colored(text, Color::red, true);
  } else if (use_color_ && *test.exec_time >= threshold.warn) {
    output_.write_colored(text, Color::yellow, true);
  } else {
    output_.write_plain(text);
  }
}

bool PrettyReport::run_finish(const RunState& state) {
  if (show_output_) write_results(output_, state.successes, "successes");
  if (state.failed > 0) {
    if (!state.failures.empty()) write_results(output_, state.failures, "failures");
    if (!state.time_failures.empty()) {
      write_results(output_, state.time_failures, "failures (time limit exceeded)");
    }
  }
  write_summary(output_, state, use_color_);
  return state.failed == 0;
}

}  // namespace runner

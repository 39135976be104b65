/*
 * Shows passed and ignored tests as single characters in rows that end with a progress count, and
 * gives failures and benchmarks lines of text. run_start must come before the results, since it
 * stores the total the counts are shown against. test_count_ runs through the whole run, while
 * test_column_ counts the characters in the open row and returns to 0 when write_progress ends it.
 */
#include "report/terse_report.h"

#include "runner/report.h"

namespace runner {

TerseReport::TerseReport(ReportOutput output, bool multithreaded, bool show_output)
    : ConsoleReport(std::move(output), multithreaded, show_output) {}

void TerseReport::discovery_finish(std::size_t, std::size_t, std::size_t) {}

void TerseReport::run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
  total_test_count_ = count;
  ConsoleReport::run_start(count, shuffle_seed);
}

// Nothing is known to show yet: a passing test gets no name at all, and a failing one is named in
// result.
void TerseReport::test_start(const TestEntry&) {}

void TerseReport::result(const CompletedTest& test) {
  keep_note(test);
  switch (test.outcome.kind) {
    case OutcomeKind::Ok:
      short_result(".", Color::green);
      break;
    case OutcomeKind::Ignored:
      short_result("i", Color::yellow);
      break;
    case OutcomeKind::Failed:
    case OutcomeKind::FailedWithMessage:
    case OutcomeKind::Crashed:
    case OutcomeKind::TimeLimitExceeded:
      // A failure gets a line of its own; the next short result starts a new line.
      if (test_column_ != 0) write_progress();
      // Counted after the open row is closed, so that row's progress leaves this failure out; the
      // next one includes it.
      ++test_count_;
      output_.write_plain(std::string(test.entry.name) + " --- ");
      output_.write_colored("FAILED", Color::red);
      output_.write_plain("\n");
      break;
    case OutcomeKind::Benchmarked:
      if (multithreaded_) output_.write_plain(test_line_start(test.entry));
      output_.write_colored("bench", Color::cyan);
      output_.write_plain(": " + bench_summary_text(test.outcome.bench) + "\n");
      break;
  }
}

void TerseReport::short_result(std::string_view character, Color color) {
  output_.write_colored(character, color);
  ++test_count_;
  ++test_column_;
  // The row ends one character short of the maximum: were that 100, the 99th character would be
  // followed by the count.
  if (test_column_ % TERSE_MAX_COLUMN == TERSE_MAX_COLUMN - 1) write_progress();
}

void TerseReport::write_progress() {
  output_.write_plain(" " + std::to_string(test_count_) + "/" + std::to_string(total_test_count_) +
                      "\n");
  test_column_ = 0;
}

bool TerseReport::run_finish(const RunState& state) {
  if (show_output_) write_results(state.successes, "successes");
  if (state.failed > 0) write_results(state.failures, "failures");
  write_summary(state);
  // A run of one ignored test would otherwise show just an "i", so its message is written out
  // here.
  if (total_test_count_ == 1 && state.ignores.size() == 1 &&
      state.ignores.front().first.ignore_message != nullptr) {
    output_.write_plain("test: " + std::string(state.ignores.front().first.name) +
                        ", ignore_message: " + state.ignores.front().first.ignore_message + "\n\n");
  }
  return state.failed == 0;
}

}  // namespace runner

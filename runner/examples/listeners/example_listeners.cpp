/*
 * Turns the runner's callbacks into a printed line per finished test and a leak check per group of
 * overlapping tests. The check takes a baseline at the start of the run and gathers names as tests
 * start. When the last running test ends, it compares the counts and throws if they differ.
 */
#include "example_listeners.h"

#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "session_table.h"

namespace sessions {
namespace {

const char* outcome_word(runner::OutcomeKind kind) {
  switch (kind) {
    case runner::OutcomeKind::Ok:
      return "ok";
    case runner::OutcomeKind::Ignored:
      return "ignored";
    case runner::OutcomeKind::Benchmarked:
      return "benchmarked";
    case runner::OutcomeKind::TimeLimitExceeded:
      return "timed out";
    case runner::OutcomeKind::Crashed:
      return "crashed";
    case runner::OutcomeKind::Failed:
    case runner::OutcomeKind::FailedWithMessage:
      break;
  }
  return "FAILED";
}

}  // namespace

void SummaryLines::result(const runner::CompletedTest& test) {
  out_ << "summary: " << test.entry.name << ": " << outcome_word(test.outcome.kind);
  if (test.exec_time) {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(*test.exec_time).count();
    // Cuts to a tenth of a millisecond without rounding: 12390 microseconds print as 12.3 ms.
    out_ << " in " << micros / 1000 << "." << (micros % 1000) / 100 << " ms";
  }
  out_ << '\n' << std::flush;
}

void SessionLeakCheck::run_start(std::size_t, std::optional<std::uint64_t>) {
  baseline_ = Session::live_count;
}

void SessionLeakCheck::test_start(const runner::TestEntry& entry) {
  ++running_;
  since_last_check_ += since_last_check_.empty() ? "" : ", ";
  since_last_check_ += entry.name;
}

void SessionLeakCheck::result(const runner::CompletedTest&) {
  // Each result needs an earlier test_start: the counter is unsigned and would wrap below 0.
  if (--running_ != 0) return;
  std::string tests = std::exchange(since_last_check_, {});
  std::ptrdiff_t leaked = Session::live_count - baseline_;
  if (leaked == 0) return;
  // The new count becomes the baseline before the throw, so later checks do not report the same
  // sessions again.
  baseline_ = Session::live_count;
  throw std::runtime_error(std::to_string(leaked) + " session(s) left alive by " + tests);
}

}  // namespace sessions

/*
 * Passes every call on to several reports in order, through each, which catches a report's
 * OutputError and skips that report afterwards. The first error is kept and thrown only from
 * discovery_finish and run_finish, after the other reports have had their call.
 */
#include "report/tee_report.h"

namespace runner {

// reports_ is declared before failed_, so its size is read after the move, giving one flag per
// report.
TeeReport::TeeReport(std::vector<std::unique_ptr<Report>> reports)
    : reports_(std::move(reports)), failed_(reports_.size(), false) {}

template <typename Call>
void TeeReport::each(Call call) {
  for (std::size_t i = 0; i < reports_.size(); ++i) {
    if (failed_[i]) continue;
    // Other exceptions are not caught: they leave at once, and the remaining reports miss the
    // call.
    try {
      call(*reports_[i]);
    } catch (const OutputError&) {
      // A report that failed once is left out from then on: its output is broken already.
      failed_[i] = true;
      if (!first_error_) first_error_ = std::current_exception();
    }
  }
}

void TeeReport::discovery_start() {
  each([&](Report& report) { report.discovery_start(); });
}

void TeeReport::discovered(const TestEntry& entry, std::string_view kind) {
  each([&](Report& report) { report.discovered(entry, kind); });
}

void TeeReport::discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) {
  each([&](Report& report) { report.discovery_finish(tests, benchmarks, ignored); });
  if (first_error_) std::rethrow_exception(first_error_);
}

void TeeReport::run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
  each([&](Report& report) { report.run_start(count, shuffle_seed); });
}

void TeeReport::test_start(const TestEntry& entry) {
  each([&](Report& report) { report.test_start(entry); });
}

void TeeReport::slow_test(const TestEntry& entry) {
  each([&](Report& report) { report.slow_test(entry); });
}

void TeeReport::result(const CompletedTest& test) {
  each([&](Report& report) { report.result(test); });
}

bool TeeReport::run_finish(const RunState& state) {
  bool passed = true;
  // run_finish stands left of &&, so it is called even when an earlier report returned false.
  each([&](Report& report) { passed = report.run_finish(state) && passed; });
  if (first_error_) std::rethrow_exception(first_error_);
  return passed;
}

}  // namespace runner

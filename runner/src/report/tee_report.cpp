#include "report/tee_report.h"

#include <exception>

namespace runner {

void TeeReport::discovery_start() {
  for (auto& report : reports_) report->discovery_start();
}

void TeeReport::discovered(const TestEntry& entry, std::string_view kind) {
  for (auto& report : reports_) report->discovered(entry, kind);
}

void TeeReport::discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) {
  for (auto& report : reports_) report->discovery_finish(tests, benchmarks, ignored);
}

void TeeReport::run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
  for (auto& report : reports_) report->run_start(count, shuffle_seed);
}

void TeeReport::test_start(const TestEntry& entry) {
  for (auto& report : reports_) report->test_start(entry);
}

void TeeReport::slow_test(const TestEntry& entry) {
  for (auto& report : reports_) report->slow_test(entry);
}

void TeeReport::result(const CompletedTest& test) {
  for (auto& report : reports_) report->result(test);
}

bool TeeReport::run_finish(const RunState& state) {
  bool passed = true;
  std::exception_ptr first_error;
  for (auto& report : reports_) {
    try {
      passed = report->run_finish(state) && passed;
    } catch (const OutputError&) {
      if (!first_error) first_error = std::current_exception();
    }
  }
  if (first_error) std::rethrow_exception(first_error);
  return passed;
}

}  // namespace runner

// The terse console format: one character per test, wrapped with progress counts.
#pragma once

#include "report/console_report.h"
#include "report/report_output.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

inline constexpr std::size_t TERSE_MAX_COLUMN = 88;

class TerseReport : public ConsoleReport {
 public:
  TerseReport(ReportOutput output, bool multithreaded, bool show_output);
  // The listing ends without a count.
  void discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) override;
  // The header, as the other console format writes it; the count is kept for the progress.
  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  void test_start(const TestEntry& entry) override;
  void result(const CompletedTest& test) override;
  bool run_finish(const RunState& state) override;

 private:
  void short_result(std::string_view character, Color color);
  void write_progress();
  std::size_t test_count_ = 0;
  std::size_t test_column_ = 0;
  std::size_t total_test_count_ = 0;
};

}  // namespace runner

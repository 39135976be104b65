// The terse console format: one character per test, wrapped with progress counts.
#pragma once

#include "report/report_output.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

inline constexpr std::size_t TERSE_MAX_COLUMN = 88;

class TerseReport : public Report {
 public:
  TerseReport(ReportOutput output, bool use_color, bool multithreaded, bool show_output);
  void discovery_start() override;
  void discovered(const TestEntry& entry, std::string_view kind) override;
  void discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) override;
  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  void test_start(const TestEntry& entry) override;
  void slow_test(const TestEntry& entry) override;
  void result(const CompletedTest& test) override;
  bool run_finish(const RunState& state) override;

 private:
  void short_result(std::string_view character, Color color);
  void write_progress();
  ReportOutput output_;
  bool use_color_;
  bool multithreaded_;
  bool show_output_;
  std::size_t test_count_ = 0;
  std::size_t test_column_ = 0;
  std::size_t total_test_count_ = 0;
};

}  // namespace runner

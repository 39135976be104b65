// The default console format: one line per test, failure sections and a summary.
#pragma once

#include <optional>

#include "engine/runner_options.h"
#include "report/report_output.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

class PrettyReport : public Report {
 public:
  PrettyReport(ReportOutput output, bool use_color, bool multithreaded,
               std::optional<TimeOptions> time_options, bool show_output);
  void discovery_start() override;
  void discovered(const TestEntry& entry, std::string_view kind) override;
  void discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) override;
  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  void test_start(const TestEntry& entry) override;
  void slow_test(const TestEntry& entry) override;
  void result(const CompletedTest& test) override;
  bool run_finish(const RunState& state) override;

 private:
  void write_outcome(const CompletedTest& test);
  void write_time(const CompletedTest& test);
  ReportOutput output_;
  bool use_color_;
  bool multithreaded_;
  std::optional<TimeOptions> time_options_;
  bool show_output_;
};

}  // namespace runner

// The default console format: one line per test, failure sections and a summary.
#pragma once

#include <optional>

#include "report/console_report.h"
#include "report/report_output.h"
#include "report/time_options.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

class PrettyReport : public ConsoleReport {
 public:
  // `time_options`: each result carries its time, coloured by the test kind's thresholds.
  PrettyReport(ReportOutput output, bool multithreaded, std::optional<TimeOptions> time_options,
               bool show_output);
  // "\nN tests, M benchmarks".
  void discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) override;
  void test_start(const TestEntry& entry) override;
  void result(const CompletedTest& test) override;
  bool run_finish(const RunState& state) override;

 private:
  void write_outcome(const CompletedTest& test);
  void write_time(const CompletedTest& test);
  std::optional<TimeOptions> time_options_;
};

}  // namespace runner

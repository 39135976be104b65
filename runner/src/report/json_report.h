// The JSON event stream: one line per event on standard output, each written at once. A line
// goes out in one write, so that output printed directly by tests (capture off) can fall
// between two events but never inside one.
#pragma once

#include <memory>

#include "report/report_stream.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

class JsonReport : public Report {
 public:
  // `show_output`: passing tests' captured output goes into their events too.
  JsonReport(std::unique_ptr<ReportStream> stream, bool show_output)
      : stream_(std::move(stream)), show_output_(show_output) {}
  void discovery_start() override;
  void discovered(const TestEntry& entry, std::string_view kind) override;
  void discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) override;
  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  void test_start(const TestEntry& entry) override;
  void slow_test(const TestEntry& entry) override;
  void result(const CompletedTest& test) override;
  bool run_finish(const RunState& state) override;

 private:
  std::unique_ptr<ReportStream> stream_;
  bool show_output_;
};

}  // namespace runner

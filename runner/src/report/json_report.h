// The JSON event stream: one line per event on standard output, each written at once. A line
// goes out in one write, so that output printed directly by tests (capture off) can fall
// between two events but never inside one.
#pragma once

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "report/report_stream.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

class JsonReport : public Report {
 public:
  // `show_output`: passing tests' captured output goes into their events too. `show_times`: on
  // standard output, the tests' events carry their times (the run's time options are on); in a
  // report file they always do.
  JsonReport(std::unique_ptr<ReportStream> stream, bool show_output, bool show_times = false)
      : stream_(std::move(stream)),
        show_output_(show_output),
        detail_(report_detail(*stream_, show_times)) {}
  void discovery_start() override;
  void discovered(const TestEntry& entry, std::string_view kind) override;
  void discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) override;
  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  void test_start(const TestEntry& entry) override;
  void slow_test(const TestEntry& entry) override;
  void result(const CompletedTest& test) override;
  bool run_finish(const RunState& state) override;

 private:
  using Clock = std::chrono::steady_clock;

  std::unique_ptr<ReportStream> stream_;
  bool show_output_;
  ReportDetail detail_;
  // A file's tests started and not finished, with the time each started: a test that ends
  // without a time of its own (ended with the run) gets the time since.
  std::vector<std::pair<TestEntry, Clock::time_point>> running_;
};

}  // namespace runner

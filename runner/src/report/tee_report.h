// One report made of several: the console's and those written to files, each told everything.
#pragma once

#include <memory>
#include <vector>

#include "runner/report.h"

namespace runner {

class TeeReport : public Report {
 public:
  explicit TeeReport(std::vector<std::unique_ptr<Report>> reports) : reports_(std::move(reports)) {}
  void discovery_start() override;
  void discovered(const TestEntry& entry, std::string_view kind) override;
  void discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) override;
  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  void test_start(const TestEntry& entry) override;
  void slow_test(const TestEntry& entry) override;
  void result(const CompletedTest& test) override;
  // Every report finishes, even after another failed to: a console that went away must not
  // cost CI its report files. The first OutputError is thrown afterwards.
  bool run_finish(const RunState& state) override;

 private:
  std::vector<std::unique_ptr<Report>> reports_;
};

}  // namespace runner

// One report made of several: the console's and those written to files, each told everything
// until it fails to write.
#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "runner/report.h"

namespace runner {

class TeeReport : public Report {
 public:
  explicit TeeReport(std::vector<std::unique_ptr<Report>> reports);
  void discovery_start() override;
  void discovered(const TestEntry& entry, std::string_view kind) override;
  void discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) override;
  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  void test_start(const TestEntry& entry) override;
  void slow_test(const TestEntry& entry) override;
  void result(const CompletedTest& test) override;
  // Every report finishes, even after another failed to: a console that went away must not
  // cost CI its report files. The first OutputError of the run is thrown afterwards.
  bool run_finish(const RunState& state) override;

 private:
  // Calls `call` on each report that has not failed; a report whose call throws OutputError
  // is told nothing more, and the others go on.
  template <typename Call>
  void each(Call call);
  std::vector<std::unique_ptr<Report>> reports_;
  std::vector<bool> failed_;
  std::exception_ptr first_error_;
};

}  // namespace runner

// Two listeners of the example: a one-line summary per test, and a check that no test leaves a
// Session alive.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include <runner/report.h>

namespace sessions {

// Prints "summary: NAME: OUTCOME in N ms" for each test as it ends.
class SummaryLines : public runner::Report {
 public:
  explicit SummaryLines(std::ostream& out) : out_(out) {}
  void discovery_start() override {}
  void discovered(const runner::TestEntry&, std::string_view) override {}
  void discovery_finish(std::size_t, std::size_t, std::size_t) override {}
  void run_start(std::size_t, std::optional<std::uint64_t>) override {}
  void test_start(const runner::TestEntry&) override {}
  void slow_test(const runner::TestEntry&) override {}
  void result(const runner::CompletedTest& test) override;
  bool run_finish(const runner::RunState& state) override { return state.failed == 0; }

 private:
  std::ostream& out_;
};

// Compares the number of live Session objects whenever no test is running with the number at
// the start of the run. Tests run side by side, so a leak is pinned on the tests that ran since
// the last check: exactly one test when the tests run one at a time. A leak is thrown as an
// error, which the runner reports and which fails the run.
class SessionLeakCheck : public runner::Report {
 public:
  void discovery_start() override {}
  void discovered(const runner::TestEntry&, std::string_view) override {}
  void discovery_finish(std::size_t, std::size_t, std::size_t) override {}
  void run_start(std::size_t, std::optional<std::uint64_t>) override;
  void test_start(const runner::TestEntry& entry) override;
  void slow_test(const runner::TestEntry&) override {}
  void result(const runner::CompletedTest& test) override;
  bool run_finish(const runner::RunState& state) override { return state.failed == 0; }

 private:
  std::ptrdiff_t baseline_ = 0;
  std::size_t running_ = 0;
  std::string since_last_check_;
};

}  // namespace sessions

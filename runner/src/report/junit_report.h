// The JUnit XML report: the declaration when the run starts, the rest of the document, on the
// same line, when it ends.
#pragma once

#include <vector>

#include "report/junit_document.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

class JunitReport : public Report {
 public:
  // `show_output`: passing tests carry their captured output too.
  explicit JunitReport(bool show_output) : show_output_(show_output) {}
  // A listing never uses this report; the listing operations write nothing.
  void discovery_start() override {}
  void discovered(const TestEntry&, std::string_view) override {}
  void discovery_finish(std::size_t, std::size_t, std::size_t) override {}
  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  void test_start(const TestEntry&) override {}
  void slow_test(const TestEntry&) override {}
  // Keeps the result for the document; writes nothing.
  void result(const CompletedTest& test) override;
  bool run_finish(const RunState& state) override;

 private:
  bool show_output_;
  std::vector<JunitResult> results_;
};

}  // namespace runner

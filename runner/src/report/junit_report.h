// The JUnit XML report: the declaration when the run starts, the rest of the document, on the
// same line, when it ends. A listing never uses this report; it writes nothing for one, nor for
// a test's start or a slow test.
#pragma once

#include <memory>
#include <vector>

#include "report/junit_document.h"
#include "report/quiet_report.h"
#include "report/report_stream.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

class JunitReport : public QuietReport {
 public:
  // `show_output`: passing tests carry their captured output too.
  JunitReport(std::unique_ptr<ReportStream> stream, bool show_output)
      : stream_(std::move(stream)), show_output_(show_output) {}
  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  // Keeps the result for the document; writes nothing.
  void result(const CompletedTest& test) override;
  bool run_finish(const RunState& state) override;

 private:
  std::unique_ptr<ReportStream> stream_;
  bool show_output_;
  std::vector<CompletedTest> results_;
};

}  // namespace runner

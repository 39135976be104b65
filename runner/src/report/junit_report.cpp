#include "report/junit_report.h"

#include "runner/report.h"

namespace runner {

void JunitReport::run_start(std::size_t, std::optional<std::uint64_t>) {
  stream_->write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

void JunitReport::result(const CompletedTest& test) {
  results_.push_back(test);
}

bool JunitReport::run_finish(const RunState& state) {
  std::vector<CompletedTest> results = std::move(results_);
  results_.clear();
  stream_->write(junit_document_body(results, state, show_output_));
  stream_->finish();
  return state.failed == 0;
}

}  // namespace runner

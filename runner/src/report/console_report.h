// Pieces both console formats write the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/report_output.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

// "test NAME ... " or "test NAME - MODE ... ".
std::string test_line_start(const TestEntry& entry);
// "\nrunning N tests" with the seed note and "\n".
std::string run_header(std::size_t count, std::optional<std::uint64_t> shuffle_seed);
// "test NAME has been running for over 60 seconds\n".
std::string slow_test_notice(const TestEntry& entry);
// A titled section with the captured output blocks and the sorted names.
void write_results(ReportOutput& output, const std::vector<std::pair<TestEntry, std::string>>& list,
                   std::string_view title);
// "\ntest result: ok. 1 passed; …; finished in 0.01s\n\n".
void write_summary(ReportOutput& output, const RunState& state, bool use_color);

}  // namespace runner

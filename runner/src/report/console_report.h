// What the two console formats, pretty and terse, have in common: where they write, the
// listing, the run's header, the slow-test notice and the closing sections and summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/report_output.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

class ConsoleReport : public Report {
 public:
  // The listing: "NAME: KIND" per entry; the closing count is the format's own.
  void discovery_start() override;
  void discovered(const TestEntry& entry, std::string_view kind) override;
  // "\nrunning N tests", with the seed note when shuffled.
  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  // "test NAME has been running for over 60 seconds".
  void slow_test(const TestEntry& entry) override;

 protected:
  // `multithreaded`: tests finish in any order, so a test's line is written whole at its
  // result. `show_output`: the passing tests' output is shown at the end.
  ConsoleReport(ReportOutput output, bool multithreaded, bool show_output);

  // "test NAME ... " or "test NAME - MODE ... ".
  static std::string test_line_start(const TestEntry& entry);
  // Keeps the note of a test that failed with a message or crashed ("note: " and the message),
  // which ends its block in the failures section.
  void keep_note(const CompletedTest& test);
  // A titled section with the captured output blocks (each followed by its test's note, if
  // any) and the sorted names.
  void write_results(const std::vector<std::pair<TestEntry, CapturedOutput>>& list,
                     std::string_view title);
  // "\ntest result: ok. 1 passed; …; finished in 0.01s\n\n".
  void write_summary(const RunState& state);

  ReportOutput output_;
  bool multithreaded_;
  bool show_output_;

 private:
  // Test name to note; test names are unique within a run.
  std::map<std::string, std::string, std::less<>> notes_;
};

}  // namespace runner

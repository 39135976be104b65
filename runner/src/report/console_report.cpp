#include "report/console_report.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"
#include "runner/report.h"
#include "util/number_format.h"
#include "util/text.h"

namespace runner {

std::string test_line_start(const TestEntry& entry) {
  const char* mode = nullptr;
  if (entry.ignore) {
    mode = nullptr;
  } else if (entry.expected_failure.kind != ExpectedFailureKind::none) {
    mode = "should panic";
  } else if (entry.compile_fail) {
    mode = "compile fail";
  } else if (entry.no_run) {
    mode = "compile";
  }
  std::string line = "test " + std::string(entry.name);
  if (mode != nullptr) line += " - " + std::string(mode);
  return line + " ... ";
}

std::string run_header(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
  std::string text = "\nrunning " + std::to_string(count) + (count == 1 ? " test" : " tests");
  if (shuffle_seed) text += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
  return text + "\n";
}

std::string slow_test_notice(const TestEntry& entry) {
  return "test " + std::string(entry.name) + " has been running for over " +
         std::to_string(SLOW_TEST_SECONDS) + " seconds\n";
}

void write_results(ReportOutput& output, const std::vector<std::pair<TestEntry, std::string>>& list,
                   std::string_view title) {
  std::string heading = "\n" + std::string(title) + ":\n";
  output.write_plain(heading);
  std::string blocks;
  for (const auto& [entry, captured] : list) {
    if (captured.empty()) continue;
    blocks += "---- " + std::string(entry.name) + " stdout ----\n" + lossy_utf8(captured) + "\n";
  }
  if (!blocks.empty()) {
    output.write_plain("\n");
    output.write_plain(blocks);
  }
  output.write_plain(heading);
  std::vector<std::string> names;
  for (const auto& item : list) names.emplace_back(item.first.name);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) output.write_plain("    " + name + "\n");
}

void write_summary(ReportOutput& output, const RunState& state, bool use_color) {
  output.write_plain("\ntest result: ");
  if (state.failed == 0) {
    output.write_colored("ok", Color::green, use_color);
  } else {
    output.write_colored("FAILED", Color::red, use_color);
  }
  output.write_plain(". " + std::to_string(state.passed) + " passed; " +
                     std::to_string(state.failed) + " failed; " + std::to_string(state.ignored) +
                     " ignored; " + std::to_string(state.measured) + " measured; " +
                     std::to_string(state.filtered_out) + " filtered out");
  if (state.exec_time)
    output.write_plain("; finished in " + fixed_decimal_seconds(*state.exec_time, 2) + "s");
  output.write_plain("\n\n");
}

}  // namespace runner

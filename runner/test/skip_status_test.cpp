// The exit status of a run in which every test skipped, when TESTRUN_SKIPPED_EXIT_STATUS asks
// for one (programs/ctest_skip.cpp): never for a run with a failure or a pass, whatever its
// tests print, and the console's output the same with the setting as without.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace runner_test {
namespace {

constexpr const char* SETTING = "TESTRUN_SKIPPED_EXIT_STATUS";

ProgramResult run(std::vector<std::string> tests, std::optional<std::string> status,
                  EnvChanges env = {}) {
  std::vector<std::string> args = {"--test-threads", "1", "--exact"};
  args.insert(args.end(), tests.begin(), tests.end());
  env.emplace_back(SETTING, std::move(status));
  return run_fixture("ctest_skip", std::move(args), env);
}

struct StatusCase {
  std::vector<std::string> tests;
  EnvChanges env;
  int with_setting;  // the exit status with the setting at 77 (without it: 77 reads 0)
};

TEST(SkippedExitStatus, IsTheRunsOnlyWhenEveryTestSkipped) {
  const EnvChanges isolated = {{"TESTRUN_ISOLATE", "1"}};
  const StatusCase cases[] = {
      {{"skips_itself"}, {}, 77},
      {{"skips_itself_in_its_own_process"}, {}, 77},
      {{"skips_itself"}, isolated, 77},
      // What a test prints never counts; a failure never is a skip.
      {{"fails_after_a_summary_line"}, {}, 101},
      {{"fails_in_its_own_process_after_a_summary_line"}, {}, 101},
      {{"fails_after_a_summary_line"}, isolated, 101},
      {{"passes_after_a_summary_line"}, {}, 0},
      {{"skips_itself", "fails_after_a_summary_line"}, {}, 101},
      {{"skips_itself", "passes_after_a_summary_line"}, {}, 0},
  };
  for (const StatusCase& c : cases) {
    std::string label = c.tests.front() + (c.env.empty() ? "" : " (isolated)");
    ProgramResult with = run(c.tests, "77", c.env);
    EXPECT_EQ(with.exit_code, c.with_setting) << label << "\n" << with.out << with.err;
    ProgramResult without = run(c.tests, std::nullopt, c.env);
    EXPECT_EQ(without.exit_code, c.with_setting == 77 ? 0 : c.with_setting) << label;
    EXPECT_EQ(mask_varying(with.out), mask_varying(without.out)) << label;
  }
}

TEST(SkippedExitStatus, AValueOutOfRangeRefusesTheRun) {
  for (const char* value : {"", "abc", "0", "101", "256", "-1", "7x"}) {
    ProgramResult result = run({"skips_itself"}, value);
    EXPECT_EQ(result.exit_code, 101) << value;
    EXPECT_NE(result.err.find(std::string(SETTING) + " is `" + value +
                              "`, should be a whole number from 1 to 255 other than 101"),
              std::string::npos)
        << value << ": " << result.err;
    EXPECT_EQ(result.out.find("running"), std::string::npos) << value << ": " << result.out;
  }
}

}  // namespace
}  // namespace runner_test

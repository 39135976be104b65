// Tests written with RUNNER_TEST, RUNNER_TEST_TABLE and the checks (programs/macros.cpp), run as
// a child process and compared with expected files: the failure texts of every check, the names
// of table rows, the test options and the order of the registry.
#include <gtest/gtest.h>

#include "support/golden.h"
#include "support/run_program.h"

namespace runner_test {
namespace {

ProgramResult macros(std::vector<std::string> args, const std::string& program = "macros") {
  return run_fixture(program, std::move(args));
}

struct OutputCase {
  const char* expected;
  std::vector<std::string> args;
  int exit_code;
};

TEST(MacrosOutput, MatchesExpectedFiles) {
  const OutputCase cases[] = {
      // Every test, in name order: each check's failure text, values, options, tables.
      {"macros_serial.txt", {"--test-threads", "1"}, 101},
      // The registry sorted by name, with the tables' row names.
      {"macros_list.txt", {"--list"}, 0},
      // One row of a table, chosen by its whole name.
      {"macros_exact_row.txt", {"--exact", "doubles::wrong", "--test-threads", "1"}, 101},
      // Positions and ignore reasons as the registry holds them.
      {"macros_json_listing.txt",
       {"--list", "--format", "json", "-Z", "unstable-options", "--exact", "passes",
        "doubles::zero", "ignored_with_reason", "ignored_without_reason",
        "registered::at_run_time"},
       0},
  };
  for (const OutputCase& c : cases) {
    ProgramResult result = macros(c.args);
    EXPECT_TRUE(matches_golden(mask_varying(result.out), c.expected));
    EXPECT_EQ(result.exit_code, c.exit_code) << c.expected;
  }
}

// JUnit names a test by its kind: an integration test under "integration", a unit test under
// the path before its last "::", which for a table row is the table.
TEST(MacrosOutput, TestKindsNameJunitClasses) {
  ProgramResult result = macros({"--format", "junit", "-Z", "unstable-options", "--exact",
                                 "integration_kind", "doubles::zero", "--test-threads", "1"});
  EXPECT_NE(result.out.find("<testcase classname=\"integration\" name=\"integration_kind\""),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("<testcase classname=\"doubles\" name=\"zero\""), std::string::npos)
      << result.out;
  EXPECT_EQ(result.exit_code, 0);
}

// Two rows named alike are two tests with one name, which the runner refuses as a whole.
TEST(MacrosOutput, TableRowsWithOneNameAreAFatalError) {
  ProgramResult result = macros({"--test-threads", "1"}, "macros_duplicate");
  EXPECT_NE(result.err.find("`same::7`"), std::string::npos) << result.err;
  EXPECT_EQ(result.out.find("running"), std::string::npos) << result.out;
  EXPECT_EQ(result.exit_code, 101);
}

}  // namespace
}  // namespace runner_test

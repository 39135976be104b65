// The command line seen from outside: the fixture registry program cli_names (22 names, see
// programs/cli_names.h) run as a child process with filters, skip patterns, ignored modes and
// --list. The case tables are in support/cli_checks.h, which holds the native_corvel suite's
// own binary (tests/test/) to the same cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "programs/cli_names.h"
#include "support/cli_checks.h"
#include "support/run_program.h"

namespace {

using runner_test::CliProgram;
using runner_test::CliRun;

// The program under test, which the build makes first.
const CliProgram CLI_NAMES = {
    .path = runner_test::program_path("cli_names"),
    .names = runner_test::Names(cli_names::NAMES.begin(), cli_names::NAMES.end()),
    .kind_of = [](const std::string&) -> std::string { return "test"; },
    .help_file = std::filesystem::path(GOLDEN_EXPECTED_DIR) / "help.txt",
    .usage_name = "prog",
};

TEST(CliEndToEnd, HelpPrintsTheWholeTextAndSucceeds) {
  runner_test::expect_help(CLI_NAMES);
}

TEST(CliEndToEnd, RejectionsPrintOneErrorLineAndExit101) {
  runner_test::expect_rejections(CLI_NAMES);
}

TEST(CliEndToEnd, ListingsPrintTheSelectedNames) {
  runner_test::expect_listings(CLI_NAMES);
  // The listing's format pinned by a file, apart from the texts the checks derive from names.
  CliRun result = runner_test::run_cli(CLI_NAMES, {"--list"});
  EXPECT_EQ(result.out, runner_test::expected_file("cli_list.txt"));
}

TEST(CliEndToEnd, ListingWithLogfileWarnsAndLogsEachEntry) {
  runner_test::expect_logfile_listing(CLI_NAMES);
}

TEST(CliEndToEnd, FilteredRunsRunAndCountTheSelectedTests) {
  runner_test::expect_filtered_runs(CLI_NAMES);
}

// The default (parallel) run of the name registry, whose lines come in completion order.
TEST(CliNamesRun, ParallelRunCountsEveryTest) {
  CliRun result = runner_test::run_cli(CLI_NAMES, {"--test-threads", "4", "native"});
  EXPECT_EQ(result.exit_code, 0);
  std::string out = runner_test::mask_varying(result.out);
  const std::string header = "\nrunning 21 tests\n";
  EXPECT_EQ(out.substr(0, header.size()), header);
  const std::string summary =
      "\ntest result: ok. 21 passed; 0 failed; 0 ignored; 0 measured; 1 filtered out; "
      "finished in <T>s\n\n";
  ASSERT_GE(out.size(), summary.size());
  EXPECT_EQ(out.substr(out.size() - summary.size()), summary);
  for (std::string_view name : cli_names::NAMES) {
    std::string line = "test " + std::string(name) + " ... ok\n";
    EXPECT_EQ(out.find(line) != std::string::npos, name.substr(0, 6) == "native") << name;
  }
}

}  // namespace

// The built native_corvel suite seen from outside: run as a child process with the runner's
// options (help, rejected words, --list, filters, --exact, --skip, the ignored modes), its
// listings and selections compared with what the suite's own registry says. The case tables
// are those the runner's fixture program meets in runner/test (support/cli_checks.h); here they
// check that the suite hands its command line and its registry to the runner intact.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "native_corvel.h"
#include "support/cli_checks.h"

namespace {

using runner_test::CliProgram;

std::string kind_of(const std::string& name) {
  for (const runner::TestEntry* entry : native_corvel::registry()) {
    if (name == entry->name) return entry->bench != nullptr ? "benchmark" : "test";
  }
  throw std::invalid_argument("no registry entry " + name);
}

runner_test::Names registry_names() {
  runner_test::Names names;
  for (const runner::TestEntry* entry : native_corvel::registry()) names.push_back(entry->name);
  return names;
}

const CliProgram& suite() {
  static const CliProgram program = {
      .path = NATIVE_CORVEL_SUITE,
      .names = registry_names(),
      .kind_of = kind_of,
      .help_file = std::filesystem::path(GOLDEN_EXPECTED_DIR) / "help.txt",
      .usage_name = "native_corvel",
  };
  return program;
}

TEST(SuiteCommandLine, HelpPrintsTheRunnersTextAndSucceeds) {
  runner_test::expect_help(suite());
}

TEST(SuiteCommandLine, RejectionsPrintOneErrorLineAndExit101) {
  runner_test::expect_rejections(suite());
}

TEST(SuiteCommandLine, ListingsPrintTheRegistrysSelectedNames) {
  runner_test::expect_listings(suite());
}

TEST(SuiteCommandLine, ListingWithLogfileWarnsAndLogsEachEntry) {
  runner_test::expect_logfile_listing(suite());
}

TEST(SuiteCommandLine, FilteredRunsRunAndCountTheSelectedTests) {
  runner_test::expect_filtered_runs(suite());
}

}  // namespace

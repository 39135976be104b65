// The help text: whole, against its expected file, and the usage line's program name.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "support/golden.h"

namespace runner {
namespace {

TEST(HelpText, MatchesTheExpectedTextWhole) {
  EXPECT_TRUE(runner_test::matches_golden(help_text("prog"), "help.txt"));
}

TEST(HelpText, UsageLineNamesTheProgramAsInvoked) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"./bin/native_corvel", "Usage: ./bin/native_corvel [OPTIONS] [FILTERS...]\n"},
      {"...", "Usage: ... [OPTIONS] [FILTERS...]\n"},
      {"run\xFF", "Usage: run\xEF\xBF\xBD [OPTIONS] [FILTERS...]\n"},
  };
  for (const auto& [program, usage] : cases) {
    EXPECT_EQ(help_text(program).substr(0, usage.size()), usage);
  }
}

}  // namespace
}  // namespace runner

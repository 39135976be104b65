// The environment settings the parser reads (TESTRUN_THREADS, TESTRUN_MIN_STACK and the
// rest): malformed values, their place among the checks, and where they are read from.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cli/options.h"
#include "engine/runner_options.h"
#include "support/options_parsing.h"

namespace runner {
namespace {

using namespace options_testing;

// ---- fatal environment settings -----------------------------------------------------------
// They come back as data (SettingError); runner_main reports them as fatal errors.

struct FatalCase {
  Words words;
  Env env;
  std::string message;
};

TEST(ParseOptions, MalformedSettingsAreFatal) {
  const Words report = {"-Zunstable-options", "--report-time"};
  auto with_unstable = [](Env env) {
    env["TESTRUN_UNSTABLE"] = "1";
    return env;
  };
  const std::vector<FatalCase> cases = {
      {report, with_unstable({{"TESTRUN_TIME_UNIT", "10"}}),
       "Duration variable TESTRUN_TIME_UNIT expected to have 2 numbers separated by comma, but "
       "got 10"},
      {report, with_unstable({{"TESTRUN_TIME_UNIT", "a,b"}}),
       "Duration value in variable TESTRUN_TIME_UNIT is expected to be a number, but got a"},
      {report, with_unstable({{"TESTRUN_TIME_INTEGRATION", "10, 20"}}),
       "Duration value in variable TESTRUN_TIME_INTEGRATION is expected to be a number, but got "
       " 20"},
      {report, with_unstable({{"TESTRUN_TIME_DOCTEST", "10,20,30"}}),
       "Duration value in variable TESTRUN_TIME_DOCTEST is expected to be a number, but got "
       "20,30"},
      {report, with_unstable({{"TESTRUN_TIME_UNIT", ","}}),
       "Duration value in variable TESTRUN_TIME_UNIT is expected to be a number, but got "},
      {{"-Zunstable-options", "--ensure-time"},
       with_unstable({{"TESTRUN_TIME_UNIT", "30,20"}}),
       "Test execution warn time should be less or equal to the critical time"},
      {{"-Zunstable-options"},
       with_unstable({{"TESTRUN_SHUFFLE_SEED", "-1"}}),
       "TESTRUN_SHUFFLE_SEED is `-1`, should be a number."},
  };
  for (const FatalCase& c : cases) {
    testing::internal::CaptureStderr();
    ParseResult result = parse(c.words, c.env);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.message;
    const auto* error = std::get_if<SettingError>(&result);
    ASSERT_NE(error, nullptr) << "not fatal: " << c.message;
    EXPECT_EQ(error->message, c.message);
    // The report names the place the setting is checked.
    EXPECT_NE(std::string(error->where.file_name()).find("environment.cpp"), std::string::npos)
        << error->where.file_name();
  }
}

// A malformed setting is met where it is read, so it wins over the errors of later checks.
TEST(ParseOptions, MalformedSettingsTakeTheirPlaceAmongTheChecks) {
  const Env bad_time = {{"TESTRUN_UNSTABLE", "1"}, {"TESTRUN_TIME_UNIT", "x"}};
  ParseResult result = parse({"-Zunstable-options", "--report-time", "--color", "x"}, bad_time);
  EXPECT_TRUE(std::holds_alternative<SettingError>(result));
  // ... and loses to the errors of earlier ones.
  result = parse({"--report-time"}, bad_time);
  EXPECT_TRUE(std::holds_alternative<OptionsError>(result));
  const Env bad_seed = {{"TESTRUN_UNSTABLE", "1"}, {"TESTRUN_SHUFFLE_SEED", "x"}};
  result = parse({"-Zunstable-options", "--include-ignored", "--ignored"}, bad_seed);
  EXPECT_TRUE(std::holds_alternative<SettingError>(result));
  result = parse({"-Zunstable-options", "--shuffle-seed", "y"}, bad_seed);
  EXPECT_TRUE(std::holds_alternative<OptionsError>(result));
}

// ---- TESTRUN_THREADS and TESTRUN_MIN_STACK --------------------------------------------------

TEST(ParseOptions, ThreadsSettingIsReadIntoTheOptions) {
  const std::vector<std::pair<Env, std::string>> cases = {
      {{}, "<none>"},
      {{{"TESTRUN_THREADS", "4"}}, "`4` 4"},
      {{{"TESTRUN_THREADS", "+12"}}, "`+12` 12"},
      // Malformed values are kept with their text: they are fatal only where the count is used.
      {{{"TESTRUN_THREADS", "x"}}, "`x` bad"},
      {{{"TESTRUN_THREADS", "0"}}, "`0` bad"},
      {{{"TESTRUN_THREADS", ""}}, "`` bad"},
      {{{"TESTRUN_THREADS", "-1"}}, "`-1` bad"},
      {{{"TESTRUN_THREADS", "99999999999999999999"}}, "`99999999999999999999` bad"},
  };
  for (const auto& [env, expected] : cases) {
    for (const Words& words : {Words{}, Words{"--list"}}) {
      ParseResult result = parse(words, env);
      ASSERT_NE(accepted(result), nullptr) << expected;
      EXPECT_EQ(describe(accepted(result)->threads_setting), expected) << joined(words);
    }
  }
}

TEST(ParseOptions, TestThreadsOptionWinsAndTheSettingIsNotRead) {
  std::vector<std::string> looked_up;
  EnvLookup recording = [&looked_up](const char* name) -> std::optional<std::string> {
    looked_up.emplace_back(name);
    return std::string("x");
  };
  ParseResult result = parse_options({"prog", "--test-threads", "2"}, recording);
  ASSERT_NE(accepted(result), nullptr);
  EXPECT_EQ(accepted(result)->test_threads, 2u);
  EXPECT_FALSE(accepted(result)->threads_setting.has_value());
  EXPECT_EQ(std::count(looked_up.begin(), looked_up.end(), "TESTRUN_THREADS"), 0);

  looked_up.clear();
  result = parse_options({"prog"}, recording);
  ASSERT_NE(accepted(result), nullptr);
  EXPECT_EQ(describe(accepted(result)->threads_setting), "`x` bad");
  EXPECT_EQ(std::count(looked_up.begin(), looked_up.end(), "TESTRUN_THREADS"), 1);
}

// Every setting comes through the EnvLookup given, none from the process's environment.
TEST(ParseOptions, SettingsComeFromTheLookupNotTheProcess) {
  ProcessSetting threads("TESTRUN_THREADS", "x");
  ProcessSetting stack("TESTRUN_MIN_STACK", "4096");
  ProcessSetting nocapture("TESTRUN_NOCAPTURE", "1");
  ParseResult result = parse({});
  ASSERT_NE(accepted(result), nullptr);
  EXPECT_EQ(describe(*accepted(result)), describe(RunnerOptions{}));

  result = parse({}, {{"TESTRUN_THREADS", "3"}, {"TESTRUN_MIN_STACK", "8192"}});
  ASSERT_NE(accepted(result), nullptr);
  EXPECT_EQ(describe(accepted(result)->threads_setting), "`3` 3");
  EXPECT_EQ(accepted(result)->min_stack, 8192u);
}

TEST(ParseOptions, MinStackSettingIsDigitsOnly) {
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::size_t>>> cases = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"65536", 65536},
      {"0", 0},
      {"007", 7},
      {"9999999999999999999", static_cast<std::size_t>(9999999999999999999ull)},
      // More than 19 characters is too big, even with leading zeros.
      {"00000000000000000001", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"+5", std::nullopt},
      {"-5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5k", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    Env env;
    if (text) env["TESTRUN_MIN_STACK"] = *text;
    ParseResult result = parse({}, env);
    ASSERT_NE(accepted(result), nullptr);
    EXPECT_EQ(accepted(result)->min_stack, expected) << text.value_or("<absent>");
  }
}

}  // namespace
}  // namespace runner

// The plan of a run: the thread count, worked out once, and the report settings.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/run_plan.h"
#include "cli/thread_count.h"
#include "engine/fatal.h"
#include "engine/runner_options.h"

namespace runner {
namespace {

// Takes the sources away one at a time, so each assertion shows which one comes next: 3 from the
// option, then 5 from the setting, then a count that needs neither.
TEST(EffectiveThreadCount, OptionThenSettingThenProcessors) {
  RunnerOptions options;
  // The setting is malformed here, a text with no number, and the option still gives 3: a bad
  // setting does no harm while the option is there.
  options.threads_setting = ThreadsSetting{"x", std::nullopt};
  options.test_threads = 3;
  EXPECT_EQ(effective_thread_count(options), 3u);
  options.test_threads.reset();
  options.threads_setting = ThreadsSetting{"5", 5};
  EXPECT_EQ(effective_thread_count(options), 5u);
  options.threads_setting.reset();
  // With nothing set the result depends on the machine, so the test asks only for a count of at
  // least one.
  EXPECT_GE(effective_thread_count(options), 1u);
}

TEST(EffectiveThreadCount, MalformedSettingIsFatalWhereTheCountIsNeeded) {
  for (const char* text : {"x", "0", ""}) {
    RunnerOptions options;
    options.threads_setting = ThreadsSetting{text, std::nullopt};
    // Capturing starts before the call because the report goes to stderr on the way to the throw.
    // GetCapturedStderr must end it in each round, as gtest allows one stderr capture at a time.
    testing::internal::CaptureStderr();
    try {
      effective_thread_count(options);
      ADD_FAILURE() << "not fatal: " << text;
    } catch (const FatalError& error) {
      EXPECT_EQ(error.what(),
                "TESTRUN_THREADS is `" + std::string(text) + "`, should be a positive integer.");
    }
    std::string report = testing::internal::GetCapturedStderr();
    // The text searched for stops at the colon, so the line number in the report can change
    // without breaking the test.
    EXPECT_NE(report.find("panicked at runner/src/cli/thread_count.cpp:"), std::string::npos)
        << report;
  }
}

TEST(PlanRun, CarriesTheThreadCountAndTheReportSettings) {
  RunnerOptions options;
  options.test_threads = 4;
  options.format = OutputFormat::terse;
  options.color = ColorConfig::never;
  // The sense turns round on the way: no_capture set to true must arrive as output_captured set to
  // false.
  options.no_capture = true;
  options.show_output = true;
  options.time_options = TimeOptions{};
  options.junit_files = {"a.xml", "b.xml"};
  options.json_file = "events.json";
  RunPlan plan = plan_run(options);
  EXPECT_EQ(plan.thread_count, 4u);
  EXPECT_EQ(plan.options.test_threads, 4u);
  EXPECT_EQ(plan.report.format, OutputFormat::terse);
  EXPECT_EQ(plan.report.color, ColorConfig::never);
  EXPECT_FALSE(plan.report.output_captured);
  EXPECT_TRUE(plan.report.show_output);
  EXPECT_TRUE(plan.report.time_options.has_value());
  EXPECT_EQ(plan.report.junit_files, (std::vector<std::string>{"a.xml", "b.xml"}));
  EXPECT_EQ(plan.report.json_file, std::optional<std::string>("events.json"));
}

TEST(PlanRun, MalformedThreadsSettingIsFatalWhenPlanning) {
  RunnerOptions options;
  options.threads_setting = ThreadsSetting{"many", std::nullopt};
  testing::internal::CaptureStderr();
  // plan_run works out the thread count itself, so a malformed setting with no option to override
  // it throws before there is a plan.
  EXPECT_THROW(plan_run(options), FatalError);
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("TESTRUN_THREADS is `many`, should be a positive integer."),
            std::string::npos)
      << report;
}

}  // namespace
}  // namespace runner

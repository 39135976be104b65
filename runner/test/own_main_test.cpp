// A user's program with a main of its own (programs/own_main.cpp): its listeners receive every
// result beside the console and the report files, a listener that throws is reported and fails
// the run without costing the other reports anything, and a program that opened the
// unstable-options gate takes those options without -Z.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/has_text.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace runner_test {
namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

using Listeners = ScratchDirTest;

TEST_F(Listeners, ReceiveEveryResultAndAThrowingOneCostsTheOtherReportsNothing) {
  std::string junit = path("run.xml");
  ProgramResult result =
      run_fixture("own_main", {"--test-threads", "1"}, {{"TESTRUN_JUNIT_FILE", junit}});
  EXPECT_TRUE(matches_golden(mask_varying(result.out), "own_main_serial.txt"));
  EXPECT_EQ(result.err,
            "error: a listener threw at the result of `b_fails`: listener broke\n"
            "error: a listener threw at the result of `d_leaks`: 1 widget(s) left alive by "
            "d_leaks\n"
            "error: a listener threw at the end of the run: an exception that is not a "
            "std::exception\n"
            "error: the run fails: a listener failed at the result of `b_fails`\n"
            "error: the run fails: a listener failed at the result of `d_leaks`\n");
  EXPECT_EQ(result.exit_code, 101);
  std::string document = read_file(junit);
  EXPECT_EQ(count_of(document, "<testcase "), 4u) << document;
  EXPECT_TRUE(has_text(document, "</testsuites>")) << document;
}

// Listeners are the run's: a listener whose checks pass leaves the run green.
TEST_F(Listeners, LeaveAPassingRunGreen) {
  ProgramResult result = run_fixture("own_main", {"--exact", "a_passes"});
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(has_text(result.out, "recorder: a_passes ok timed output lines=1\n")) << result.out;
  EXPECT_EQ(result.exit_code, 0);
}

TEST(UnstableGate, AProgramThatOpenedItTakesTheMachineReadableFormatsWithoutZ) {
  for (const char* format : {"junit", "json"}) {
    ProgramResult result = run_fixture("own_main", {"--format", format, "--exact", "a_passes"},
                                       {{"TESTRUN_UNSTABLE", std::nullopt}});
    EXPECT_EQ(result.exit_code, 0) << format << ": " << result.err;
    EXPECT_EQ(result.err, "") << format;
    EXPECT_TRUE(has_text(result.out,
                         std::string(format) == "junit" ? "<testsuites" : "\"type\": \"suite\""))
        << result.out;
  }
}

// A program that keeps the gate says that a shuffle setting has no effect instead of dropping it.
TEST(UnstableGate, AClosedGateSaysThatTheShuffleSettingHasNoEffect) {
  ProgramResult result = run_runner_program(
      {EXAMPLE_PATH, "--list"}, {{"TESTRUN_UNSTABLE", std::nullopt}, {"TESTRUN_SHUFFLE", "1"}});
  EXPECT_EQ(result.err,
            "warning: TESTRUN_SHUFFLE has no effect: this program does not accept unstable "
            "options (set TESTRUN_UNSTABLE and pass -Z unstable-options)\n");
  EXPECT_EQ(result.exit_code, 0);
}

}  // namespace
}  // namespace runner_test

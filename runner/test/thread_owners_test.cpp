// A failure raised on a thread that no test owns is never lost: it is the test's when that test
// is the only one running (one test thread, a child of the isolated mode), else it fails the run
// with where it was raised. A failed check in a listener fails the run, and a slow listener
// cannot hold a run's end at its deadline past the engine's limit. A skip on a thread that joined
// its test (in_this_capture) skips the test. (programs/thread_owners.cpp)
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/has_text.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace runner_test {
namespace {

const std::vector<std::string> ONE_AT_A_TIME = {
    "--test-threads",      "1",     "--exact", "thread_expect", "async_add_failure", "helper_skips",
    "helper_skips_failed", "passes"};

TEST(ThreadOwners, AFailureOnABareThreadIsTheOnlyRunningTestsAndAHelpersSkipSkips) {
  ProgramResult result = run_fixture("thread_owners", ONE_AT_A_TIME);
  EXPECT_TRUE(matches_golden(mask_varying(result.out), "thread_owners_serial.txt"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 101);
}

TEST(ThreadOwners, InAChildOfTheIsolatedModeTheFailureIsItsTests) {
  std::vector<std::string> args = ONE_AT_A_TIME;
  args[1] = "2";
  ProgramResult result = run_fixture("thread_owners", args, {{"TESTRUN_ISOLATE", "1"}});
  for (const char* line : {"test thread_expect ... FAILED\n", "test async_add_failure ... FAILED\n",
                           "test helper_skips ... ignored, no device on this machine\n",
                           "test helper_skips_failed ... FAILED\n", "test passes ... ok\n",
                           "assertion failed: size == 3\n  left: 5\n right: 3\n", "\nlost\n",
                           "test result: FAILED. 1 passed; 3 failed; 1 ignored;"}) {
    EXPECT_TRUE(has_text(result.out, line)) << line << "\n" << result.out;
  }
  EXPECT_EQ(result.exit_code, 101);
}

// runner::fail cannot leave a bare thread: the process ends, and the test is the one to blame.
TEST(ThreadOwners, FailOnABareThreadFailsItsTest) {
  ProgramResult result = run_fixture("thread_owners", {"--exact", "thread_fail"});
  EXPECT_TRUE(has_text(result.out, "test thread_fail ... FAILED")) << result.out;
  EXPECT_TRUE(has_text(result.out, "a bare thread gives up")) << result.out;
  EXPECT_TRUE(has_text(result.err, "while this test was running:\n    thread_fail\n"))
      << result.err;
  EXPECT_EQ(result.exit_code, 101);
}

TEST(ThreadOwners, AFailureOnABareThreadWhileTwoTestsRunFailsTheRun) {
  ProgramResult result =
      run_fixture("thread_owners", {"--test-threads", "2", "--exact", "pair_raises", "pair_waits"});
  EXPECT_TRUE(has_text(result.out, "test result: ok. 2 passed;")) << result.out;
  std::regex told(
      "\nerror: the run fails: a failure at [^\n]*thread_owners\\.cpp:[0-9]+:[0-9]+ was raised on "
      "a thread that no test owns, while 2 tests were running:\nraised beside another test\n"
      "note: a thread that a test starts is the test's when its function is wrapped in "
      "runner::in_this_capture\n$");
  EXPECT_TRUE(std::regex_search(result.err, told)) << result.err;
  EXPECT_EQ(result.exit_code, 101);
}

TEST(ThreadOwners, AFailedCheckInAListenerFailsTheRun) {
  struct Case {
    const char* listener;
    const char* told;  // how the call's failure is told
    const char* message;
  };
  const Case cases[] = {
      {"expect", "a check failed in a listener", "assertion failed: started == 2"},
      {"check", "a listener threw", "assertion failed: started == 2"},
      {"fail", "a listener threw", "the listener gives up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listener);
    ProgramResult result = run_fixture("thread_owners", {"--exact", "passes"},
                                       {{"THREAD_OWNERS_LISTENER", c.listener}});
    EXPECT_TRUE(has_text(result.out, "test passes ... ok\n")) << result.out;
    EXPECT_TRUE(has_text(
        result.err, std::string("error: ") + c.told + " at the start of `passes`: " + c.message))
        << result.err;
    EXPECT_TRUE(
        has_text(result.err, "error: the run fails: a listener failed at the start of `passes`\n"))
        << result.err;
    EXPECT_EQ(result.exit_code, 101);
  }
}

using SlowListener = ScratchDirTest;

// The listener takes 5.5 s over the result of a test that ends at once, with a time-out of 5 s:
// the run's end at its deadline (at 3 s) gives the listener a moment, then ends the run ahead of
// the engine's limit with the test in the reports as it finished, and starts no other. On a
// loaded machine (a sanitizer's build, Wine) the end may not finish within its share of the
// margin: the process is then cut short, still ahead of the engine, with the snapshot that holds
// every finished test as it finished; either way no test is labelled a crash.
TEST_F(SlowListener, DoesNotHoldTheRunsEndAtItsDeadline) {
  ProgramResult result =
      run_fixture("thread_owners", {"--test-threads", "1", "--exact", "helper_skips", "passes"},
                  {{"THREAD_OWNERS_LISTENER", "slow"},
                   {"TEST_TIMEOUT", "5"},
                   {"TESTRUN_JUNIT_FILE", path("run.xml")},
                   {"TEST_PREMATURE_EXIT_FILE", path("premature")}});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_TRUE(has_text(result.out, "test helper_skips ... ignored, no device on this machine\n"))
      << result.out;
  const bool ended = has_text(result.err,
                              "error: the run fails: a listener's calls were given up when its "
                              "time ran out\n\nerror: the test process was stopped 2 s ahead of "
                              "the run's time limit of 5 s while no test was running\n");
  const bool cut_short = has_text(result.err,
                                  "error: the run could not end in time ahead of its time limit "
                                  "of 5 s; its reports may not be complete\n");
  EXPECT_TRUE(ended || cut_short) << result.err;
  std::string xml = read_file(path("run.xml"));
  EXPECT_TRUE(has_text(xml, "name=\"helper_skips\" time=\"")) << xml;
  EXPECT_TRUE(has_text(xml, "<skipped message=\"no device on this machine\"/>")) << xml;
  EXPECT_FALSE(has_text(xml, "type=\"crash\"")) << xml;
  EXPECT_TRUE(has_text(xml, "</testsuites>")) << xml;
  if (ended) {
    EXPECT_TRUE(has_text(result.out, "1 ignored; 0 measured; 6 filtered out; 1 not run;"))
        << result.out;
    EXPECT_TRUE(has_text(xml, "errors=\"0\" failures=\"0\" tests=\"2\" skipped=\"2\"")) << xml;
    EXPECT_TRUE(has_text(xml, "<skipped message=\"the run ended before this test ran\"/>")) << xml;
  }
}

}  // namespace
}  // namespace runner_test

// Failures that cannot be swallowed: caught by the code under test, raised on helper threads
// that joined the test, and tests given as bodies with state. Run as a child process, its
// output compared with expected files.
#include <gtest/gtest.h>

#include "support/golden.h"
#include "support/run_program.h"

namespace runner_test {
namespace {

ProgramResult failure_paths(std::vector<std::string> args) {
  return run_fixture("failure_paths", std::move(args));
}

TEST(FailurePaths, CaughtFailuresAndHelperThreadFailuresFailTheirTests) {
  ProgramResult result = failure_paths({"--test-threads", "1"});
  EXPECT_TRUE(matches_golden(mask_varying(result.out), "failure_paths_serial.txt"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 101);
}

// Without a capture to keep it, the failure is still the test's: the reports go straight to
// standard error and the results are the same.
TEST(FailurePaths, WithoutCaptureTheSameTestsFail) {
  ProgramResult result = failure_paths({"--test-threads", "1", "--no-capture"});
  std::string both = "--- stdout ---\n" + result.out + "--- stderr ---\n" + result.err;
  EXPECT_TRUE(matches_golden(mask_varying(both), "failure_paths_no_capture.txt"));
  EXPECT_EQ(result.exit_code, 101);
}

}  // namespace
}  // namespace runner_test

// Failures' values shown exactly (programs/values.cpp), run as a child process and compared
// with an expected file.
#include <gtest/gtest.h>

#include "support/golden.h"
#include "support/run_program.h"

namespace runner_test {
namespace {

TEST(ValuesOutput, SerialRunMatchesExpectedFile) {
  ProgramResult result = run_fixture("values", {"--test-threads", "1"});
  EXPECT_TRUE(matches_golden(mask_varying(result.out), "values_serial.txt"));
  EXPECT_EQ(result.exit_code, 101);
}

}  // namespace
}  // namespace runner_test

// The checks' failure texts beside their values (programs/check_texts.cpp), run as a child
// process on one thread and compared with an expected file: notes ended in any order or held
// past their test, escaped messages and notes, a skip inside check_throws.
#include <gtest/gtest.h>

#include "support/golden.h"
#include "support/mask.h"
#include "support/run_program.h"

namespace runner_test {
namespace {

TEST(CheckTexts, SerialRunMatchesExpectedFile) {
  ProgramResult result = run_fixture("check_texts", {"--test-threads", "1"});
  EXPECT_TRUE(matches_golden(mask_varying(result.out), "check_texts_serial.txt"));
  EXPECT_EQ(result.exit_code, 101);
}

}  // namespace
}  // namespace runner_test

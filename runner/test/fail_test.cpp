// fail() outside any test.
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "runner/runner.h"

namespace runner {
namespace {

// Outside any test, fail() reports and throws as ever.
TEST(Fail, OutsideATestReportsAndThrowsATestFailureThatIsNoStdException) {
  testing::internal::CaptureStderr();
  try {
    try {
      fail("outside");
    } catch (const std::exception&) {
      ADD_FAILURE() << "a TestFailure is a std::exception";
    }
  } catch (const TestFailure& failure) {
    EXPECT_STREQ(failure.what(), "outside");
  }
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("panicked at "), std::string::npos) << report;
  EXPECT_NE(report.find("\noutside\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace runner

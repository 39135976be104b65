// The texts of operating-system errors, which failure messages (and golden files) show.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/os_error.h"

namespace base {
namespace {

TEST(OsErrorTest, DisplayIsTheMessageAndTheCode) {
  const OsError error{2};
  const std::string display = error_display(error);
  EXPECT_TRUE(display.ends_with(" (os error 2)")) << display;
  EXPECT_GT(display.size(), std::string(" (os error 2)").size()) << display;
  // Code 2 is "not found" both as errno and as a Windows error code.
  EXPECT_EQ(error_description(error), "NotFound: " + display);
  EXPECT_EQ(error_description(OsError{123456}).substr(0, 15), "Uncategorized: ");
}

TEST(OsErrorTest, ErrnoDisplayIsTheCLibrarysMessage) {
  EXPECT_EQ(errno_display(ENOENT),
            std::string(std::strerror(ENOENT)) + " (os error " + std::to_string(ENOENT) + ")");
  EXPECT_EQ(errno_display(EACCES),
            std::string(std::strerror(EACCES)) + " (os error " + std::to_string(EACCES) + ")");
}

}  // namespace
}  // namespace base

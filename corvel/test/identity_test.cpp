#include "identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvel {
namespace {

TEST(IdentityTest, AcceptsPortableNames) {
  const std::vector<std::string> names = {
      "a",       "testid", "testbird-w1", "A.b_c-d", std::string(64, 'z'),
      "console", "com10",  "9lives",      "_hidden"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const auto id = Identity::parse(name);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->str(), name);
    EXPECT_EQ(identity_problem(name), "");
  }
}

TEST(IdentityTest, RefusesNamesThatAreNotSafeDirectoryNames) {
  const std::vector<std::string> names = {"",
                                          std::string(65, 'z'),
                                          ".hidden",
                                          "..",
                                          ".",
                                          "-flag",
                                          "a/b",
                                          "a\\b",
                                          "../x",
                                          "a b",
                                          "tab\t",
                                          "new\nline",
                                          "caf\xc3\xa9",
                                          "end.",
                                          "nul",
                                          "CON",
                                          "aux.txt",
                                          "com1",
                                          "LPT9.x",
                                          std::string("nul\0x", 5),
                                          "a:b",
                                          "*"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Identity::parse(name).has_value());
    EXPECT_NE(identity_problem(name), "");
  }
}

}  // namespace
}  // namespace corvel

// The diff that a mismatching golden file prints.
#include <gtest/gtest.h>

#include "support/golden.h"

namespace {

TEST(GoldenDiff, ShowsEachChangeWithItsContext) {
  struct Case {
    const char* what;
    std::string expected;
    std::string actual;
    std::string diff;
  };
  const std::string ten = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
  const Case cases[] = {
      {"equal", ten, ten, ""},
      {"one line changed", ten, "1\n2\n3\n4\nfive\n6\n7\n8\n9\n10\n",
       "--- e\n+++ a\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
      {"a line added at the end", "a\nb\n", "a\nb\nc\n",
       "--- e\n+++ a\n@@ -1,2 +1,3 @@\n a\n b\n+c\n"},
      {"everything removed", "a\n", "", "--- e\n+++ a\n@@ -1,1 +0,0 @@\n-a\n"},
      {"changes far apart make two hunks", ten, "x\n2\n3\n4\n5\n6\n7\n8\n9\ny\n",
       "--- e\n+++ a\n@@ -1,4 +1,4 @@\n-1\n+x\n 2\n 3\n 4\n@@ -7,4 +7,4 @@\n 7\n 8\n 9\n-10\n+y\n"},
      {"a missing final line feed", "a\n", "a",
       "--- e\n+++ a\n@@ -1,1 +1,1 @@\n-a\n+a\n\\ No newline at end of file\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runner_test::unified_diff(c.expected, c.actual, "e", "a"), c.diff) << c.what;
  }
}

}  // namespace

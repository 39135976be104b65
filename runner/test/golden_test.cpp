// The golden-file workflow: the diff that a mismatch prints, the received file it leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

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
  // "e" and "a" are only the labels of the two header lines; equal texts give no header either.
  for (const auto& c : cases) {
    EXPECT_EQ(runner_test::unified_diff(c.expected, c.actual, "e", "a"), c.diff) << c.what;
  }
}

}  // namespace

namespace {

// matches_golden_in against an expected file in a fresh directory.
class GoldenFile : public testing::Test {
 protected:
  void SetUp() override {
    // Two random numbers in the name keep test processes running side by side out of each other's
    // directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("runner_golden_test_" + std::to_string(std::random_device{}()) + "_" +
            std::to_string(std::random_device{}()));
    std::filesystem::create_directory(dir_);
    // Binary mode keeps "\n" one byte on Windows too. The temporary stream closes at the end of
    // this statement, so the file is complete before a test reads it.
    std::ofstream(dir_ / "out.txt", std::ios::binary) << "a\nb\n";
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw when something cannot be removed.
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string read(const char* name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

TEST_F(GoldenFile, MismatchWritesTheReceivedFileAndAMatchRemovesIt) {
  const char* update = std::getenv("UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") GTEST_SKIP() << "UPDATE_GOLDEN=1 accepts";
  testing::AssertionResult result = runner_test::matches_golden_in(dir_, "a\nc\n", "out.txt");
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("-b\n+c\n"), std::string::npos) << result.message();
  EXPECT_EQ(read("out.txt.received"), "a\nc\n");
  EXPECT_EQ(read("out.txt"), "a\nb\n");
  // Must follow the mismatch above, which leaves the received file whose removal is checked here.
  EXPECT_TRUE(runner_test::matches_golden_in(dir_, "a\nb\n", "out.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.txt.received"));
}

}  // namespace

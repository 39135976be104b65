// Temporary directories and whole-file writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "base/files.h"
#include "base/temp_dir.h"

namespace base {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  // Binary mode keeps line ends as they are on disk, so the comparison is exact on Windows too. A
  // file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TempDirTest, TempDirIsNewAndWriteFileIsExact) {
  TempDir first("base_test-"), second("base_test-");
  EXPECT_NE(first.path(), second.path());
  EXPECT_TRUE(fs::is_empty(first.path()));
  EXPECT_TRUE(first.path().filename().string().starts_with("base_test-"));
  const fs::path file = first.path() / "f\xC3\xA9.txt";
  ASSERT_FALSE(write_file(file, "long content").has_value());
  // The second text is shorter than the first, 3 bytes after 12, so a write that did not truncate
  // would leave a tail behind.
  ASSERT_FALSE(write_file(file, "a\nb").has_value());
  EXPECT_EQ(read_file(file), "a\nb");
  // write_file does not create the parent folder; its absence comes back as an error.
  auto error = write_file(first.path() / "missing" / "f", "x");
  ASSERT_TRUE(error.has_value());
  EXPECT_TRUE(error_description(*error).starts_with("NotFound: "));
}

TEST(TempDirTest, TreeGoesWithTheObject) {
  // Declared outside the block so that the path can still be checked after the TempDir is
  // destroyed.
  fs::path kept;
  {
    TempDir dir;
    kept = dir.path();
    fs::create_directories(kept / "a" / "b");
    ASSERT_FALSE(write_file(kept / "a" / "b" / "f", "x").has_value());
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(TempDirTest, MadeDirectoryStaysUntilRemoved) {
  auto made = make_temp_dir("base_test-");
  ASSERT_TRUE(std::holds_alternative<fs::path>(made));
  const fs::path dir = std::get<fs::path>(made);
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(dir.is_absolute());
  // No object owns this directory, so the test removes it; fs::remove is enough because it is
  // empty.
  fs::remove(dir);
}

}  // namespace
}  // namespace base

// Creating folders and removing entries, at any path length and without following links.
#include "base/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/long_path.h"
#include "base/temp_dir.h"

namespace base {
namespace {

namespace fs = std::filesystem;

TEST(FoldersTest, CreatesEveryMissingFolderBeyond260Characters) {
  TempDir temp("folders-");
  fs::path deep = temp.path();
  // Six names of 50 characters, each with its separator, add 306 characters, so the path passes
  // 260 wherever the temporary directory lies.
  for (int i = 0; i < 6; ++i) deep /= std::string(50, static_cast<char>('a' + i));
  ASSERT_FALSE(create_folders(deep).has_value());
  EXPECT_TRUE(fs::is_directory(long_path(deep)));
  EXPECT_FALSE(create_folders(deep).has_value());  // all there already
  // Goes from the deepest folder upwards, because remove_entry fails on a folder that still holds
  // something. The loop stops at temp.path(), which is left to TempDir.
  for (; deep != temp.path(); deep = deep.parent_path()) {
    EXPECT_FALSE(remove_entry(deep).has_value()) << deep;
    EXPECT_FALSE(fs::exists(long_path(deep)));
  }
}

TEST(FoldersTest, AFileInTheWayIsAnError) {
  TempDir temp("folders-");
  std::ofstream(temp.path() / "plain").flush();
  // A returned value is an error: an existing entry counts as success only when it is a folder.
  EXPECT_TRUE(create_folders(temp.path() / "plain").has_value());
  EXPECT_TRUE(create_folders(temp.path() / "plain" / "below").has_value());
}

TEST(FoldersTest, RemovesFilesAndIgnoresWhatIsGone) {
  TempDir temp("folders-");
  std::ofstream(temp.path() / "file").flush();
  EXPECT_FALSE(remove_entry(temp.path() / "file").has_value());
  EXPECT_FALSE(fs::exists(temp.path() / "file"));
  // Removing an entry that is already gone succeeds, so a caller need not check for it first.
  EXPECT_FALSE(remove_entry(temp.path() / "file").has_value());
  fs::create_directories(temp.path() / "full" / "inner");
  EXPECT_TRUE(remove_entry(temp.path() / "full").has_value());  // not empty
}

TEST(FoldersTest, RemovingALinkLeavesWhatItLeadsTo) {
  TempDir temp("folders-");
  fs::create_directories(temp.path() / "real");
  std::ofstream(temp.path() / "real" / "kept").flush();
  // With an error_code the call reports failure instead of throwing, so a system that forbids
  // links skips the test.
  std::error_code error;
  fs::create_directory_symlink(temp.path() / "real", temp.path() / "link", error);
  if (error) GTEST_SKIP() << "cannot create a symbolic link here: " << error.message();
  EXPECT_FALSE(remove_entry(temp.path() / "link").has_value());
  // symlink_status looks at the link itself; a plain exists(path) would follow it to its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp.path() / "link")));
  EXPECT_TRUE(fs::exists(temp.path() / "real" / "kept"));
}

}  // namespace
}  // namespace base

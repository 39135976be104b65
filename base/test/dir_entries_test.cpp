// Folder listings and entry kinds: links are seen as links, errors are never an empty folder,
// and long paths work (on Windows beyond the 260 characters of the Win32 calls).
#include "base/dir_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <variant>

#include "base/long_path.h"
#include "base/temp_dir.h"
#include "base/utf8_path.h"

namespace base {
namespace {

namespace fs = std::filesystem;

// Lists dir sorted by name, so that tests can index the entries whatever order the system returns
// them in. A failed listing fails the test and yields an empty vector.
std::vector<DirEntry> listed(const fs::path& dir) {
  auto result = list_directory(dir);
  // The streamed message is evaluated only when the expectation fails, which is when the variant
  // holds an OsError; otherwise this std::get would throw.
  EXPECT_TRUE(std::holds_alternative<std::vector<DirEntry>>(result))
      << error_description(std::get<OsError>(result));
  // EXPECT_TRUE does not leave the function, so this return keeps the std::get below from
  // throwing.
  if (!std::holds_alternative<std::vector<DirEntry>>(result)) return {};
  auto entries = std::get<std::vector<DirEntry>>(result);
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

// A path that does not exist comes back as EntryKind::missing, not as an error; an OsError fails
// the test and is reported as `other`.
EntryKind kind(const fs::path& path) {
  const auto result = entry_kind(path);
  EXPECT_TRUE(std::holds_alternative<EntryKind>(result));
  return std::holds_alternative<EntryKind>(result) ? std::get<EntryKind>(result) : EntryKind::other;
}

TEST(DirEntriesTest, ListsNamesWithTheirKinds) {
  TempDir temp("dir_entries-");
  fs::create_directory(temp.path() / "sub");
  // The temporary stream creates an empty file and closes it at the end of the statement. The
  // non-ASCII name checks that names come back as UTF-8.
  std::ofstream(temp.path() / path_from_utf8("f\xC3\xA9.txt")).flush();
  const auto entries = listed(temp.path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "f\xC3\xA9.txt");
  EXPECT_EQ(entries[0].kind, EntryKind::file);
  EXPECT_EQ(entries[1].name, "sub");
  EXPECT_EQ(entries[1].kind, EntryKind::directory);
  EXPECT_EQ(kind(temp.path() / "sub"), EntryKind::directory);
  EXPECT_EQ(kind(temp.path() / "nothing"), EntryKind::missing);
}

TEST(DirEntriesTest, AMissingFolderIsAnErrorOfItsOwnKind) {
  TempDir temp("dir_entries-");
  const auto result = list_directory(temp.path() / "nothing");
  ASSERT_TRUE(std::holds_alternative<OsError>(result));
  EXPECT_TRUE(is_not_found(std::get<OsError>(result)));
}

TEST(DirEntriesTest, AFileIsNoFolderToList) {
  TempDir temp("dir_entries-");
  std::ofstream(temp.path() / "plain").flush();
  const auto result = list_directory(temp.path() / "plain");
  ASSERT_TRUE(std::holds_alternative<OsError>(result));
  // The error must differ from that of a missing folder, so that callers can tell the two apart
  // with is_not_found.
  EXPECT_FALSE(is_not_found(std::get<OsError>(result)));
}

TEST(DirEntriesTest, ALinkToAFolderIsALink) {
  TempDir temp("dir_entries-");
  fs::create_directory(temp.path() / "real");
  std::error_code error;
  fs::create_directory_symlink(temp.path() / "real", temp.path() / "link", error);
  // Creating symbolic links can need a privilege on Windows, so a refusal skips the test.
  if (error) GTEST_SKIP() << "cannot create a symbolic link here: " << error.message();
  EXPECT_EQ(kind(temp.path() / "link"), EntryKind::link);
  const auto entries = listed(temp.path());
  // The link and its target are both listed; "link" sorts before "real".
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "link");
  EXPECT_EQ(entries[0].kind, EntryKind::link);
}

TEST(DirEntriesTest, PathsLongerThan260CharactersWork) {
  TempDir temp("dir_entries-");
  fs::path deep = temp.path();
  for (int i = 0; i < 6; ++i) {
    deep /= std::string(50, static_cast<char>('a' + i));
    // Each level is created on its own, since create_directory makes only the last component.
    fs::create_directory(long_path(deep));
  }
  // Six names of 50 characters, each with a separator, add 306 to the temporary path, so this
  // holds wherever that lies.
  ASSERT_GT(deep.native().size(), 300u);
  std::ofstream(long_path(deep / "file")).flush();
  // The plain path is passed here, without long_path, so entry_kind and list_directory have to
  // cope with the length themselves.
  EXPECT_EQ(kind(deep), EntryKind::directory);
  EXPECT_EQ(kind(deep / "file"), EntryKind::file);
  const auto entries = listed(deep);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "file");
  // The standard library's removal stops at Windows' 260 characters: one level at a time.
  fs::remove(long_path(deep / "file"));
  // Goes from the deepest folder upwards because remove takes only empty directories; temp.path()
  // itself is left to TempDir's destructor.
  for (; deep != temp.path(); deep = deep.parent_path()) fs::remove(long_path(deep));
}

}  // namespace
}  // namespace base

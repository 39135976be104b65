// The operating-system layer: renames that must or must not replace, unique temporary files,
// the lock file's content and the process checks that cleanup relies on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>

#include "base/temp_dir.h"
#include "base/utf8_path.h"
#include "files.h"
#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/process.h"
#include "support/child_process.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class PlatformTest : public ::testing::Test {
 protected:
  PlatformTest() { fs::create_directories(dir); }

  void write(const fs::path& path, const std::string& bytes) {
    const auto temp = create_unique_file(dir, ".w-", bytes);
    ASSERT_TRUE(rename_replace(temp, path));
  }

  std::optional<std::string> content(const fs::path& path) { return read_file(path, 1 << 20); }

  base::TempDir temp;
  fs::path dir = temp.path() / base::path_from_utf8("d\xc3\xafr \xce\xa9");
};

TEST_F(PlatformTest, RenamesReplaceOnlyWhenAskedTo) {
  struct Case {
    bool target_exists;
    bool replace;
    bool moved;
  };
  const Case cases[] = {
      {false, false, true},
      {true, false, false},
      {false, true, true},
      {true, true, true},
  };
  for (const auto& c : cases) {
    const fs::path from = dir / "from";
    const fs::path to = dir / "to";
    fs::remove(to);
    write(from, "new");
    if (c.target_exists) write(to, "old");
    const bool moved = c.replace ? rename_replace(from, to) : rename_no_replace(from, to);
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(content(to), c.moved ? "new" : "old");
    EXPECT_EQ(fs::exists(from), !c.moved);
  }
}

TEST_F(PlatformTest, ReplacingWaitsForAReaderThatHoldsTheTargetForAMoment) {
  const fs::path target = dir / "received";
  write(target, "old");
  write(dir / "from", "new");
  // Windows (and Wine even more) refuses to replace a file that someone has open.
  auto reader = std::make_unique<std::ifstream>(target, std::ios::binary);
  ASSERT_TRUE(reader->is_open());
  std::thread closer([&reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    reader.reset();
  });
  bool moved = false;
  std::string failure;
  try {
    moved = rename_replace(dir / "from", target);
  } catch (const std::system_error& error) {
    failure = error.what();
  }
  closer.join();
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(moved);
  EXPECT_EQ(content(target), "new");
}

TEST_F(PlatformTest, ReplacingAFileThatIsGoneReportsIt) {
  EXPECT_FALSE(rename_replace(dir / "missing", dir / "to"));
  EXPECT_FALSE(fs::exists(dir / "to"));
}

TEST_F(PlatformTest, TemporaryFilesAreNewAndHoldTheExactBytes) {
  const std::string bytes = "a\r\nb\0c\x1a"s;
  const auto first = create_unique_file(dir, ".tmp-", bytes);
  const auto second = create_unique_file(dir, ".tmp-", bytes);
  EXPECT_NE(first, second);
  for (const auto& path : {first, second}) {
    EXPECT_EQ(path.parent_path(), dir);
    EXPECT_TRUE(base::utf8_from_path(path.filename()).starts_with(".tmp-"));
    EXPECT_EQ(content(path), bytes);
  }
}

TEST_F(PlatformTest, TheLockFileHoldsExactlyWhatWasLastWritten) {
  const auto lock = LockedFile::acquire(dir / "seq");
  EXPECT_EQ(lock.read_all(), "");
  lock.replace_all("12345");
  EXPECT_EQ(lock.read_all(), "12345");
  lock.replace_all("9");  // shorter: nothing of the old content may remain
  EXPECT_EQ(lock.read_all(), "9");
}

TEST(ProcessTest, OnlyRunningProcessesCountAsAlive) {
  EXPECT_TRUE(process_alive(current_pid()));
  EXPECT_NE(parent_pid(), current_pid());
  EXPECT_FALSE(process_alive(testing::ended_process_id()));
  for (const Pid impossible : {Pid{0}, Pid{-1}, Pid{1} << 40}) {
    EXPECT_FALSE(process_alive(impossible)) << impossible;
  }
}

}  // namespace
}  // namespace corvel

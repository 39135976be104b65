// A terminal database entry that is not a regular file (a FIFO, a directory, a device) is never
// opened for reading as a description: the lookup passes over it to the next directory.
#include <gtest/gtest.h>

#if !RUNNER_TEST_ON_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "support/compiled_terminfo.h"
#include "support/run_program.h"
#include "term/terminfo_lookup.h"

namespace runner {
namespace {

namespace fs = std::filesystem;

#if !RUNNER_TEST_ON_WINDOWS

// Long enough for any loaded machine; only a lookup that blocks on a FIFO comes near it.
constexpr std::chrono::seconds HANG_LIMIT{30};

struct SpecialEntry {
  const char* kind;
  std::function<void(const fs::path&)> make;
};

const std::vector<SpecialEntry>& special_entries() {
  static const std::vector<SpecialEntry> entries = {
      {"fifo", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"directory", [](const fs::path& path) { fs::create_directory(path); }},
      {"device", [](const fs::path& path) { fs::create_symlink("/dev/null", path); }},
  };
  return entries;
}

class TerminfoSpecialFiles : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("mr_terminfo_special_" + runner_test::unique_tag());
    fs::create_directories(root_ / "first" / "m");
    fs::create_directories(root_ / "second" / "m");
    std::ofstream(root_ / "second" / "m" / "mr-test", std::ios::binary)
        << color_entry(false).bytes();
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path special_path() const { return root_ / "first" / "m" / "mr-test"; }

  // Runs `work` on a thread of its own. Should it block on the FIFO, a writer that opens and
  // closes the FIFO releases it with an end of file, so that the test fails instead of hanging.
  template <typename Result>
  Result without_hanging(std::function<Result()> work) {
    std::future<Result> result = std::async(std::launch::async, std::move(work));
    if (result.wait_for(HANG_LIMIT) == std::future_status::ready) return result.get();
    ADD_FAILURE() << "the lookup blocked on a special file";
    int writer = ::open(special_path().c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    return result.get();
  }

  fs::path root_;
};

TEST_F(TerminfoSpecialFiles, LookupPassesOverThemToTheNextDirectory) {
  for (const SpecialEntry& entry : special_entries()) {
    SCOPED_TRACE(entry.kind);
    entry.make(special_path());
    TerminalEnvironment env;
    env.term = "mr-test";
    env.terminfo_dirs = (root_ / "first").string() + ":" + (root_ / "second").string();
    const std::vector<std::string> dirs = terminfo_search_dirs(env);
    EXPECT_EQ(without_hanging<std::optional<std::string>>(
                  [&] { return find_terminfo_file(dirs, "mr-test"); }),
              (root_ / "second" / "m" / "mr-test").string());
    std::optional<TermInfo> info =
        without_hanging<std::optional<TermInfo>>([&] { return terminal_description(env); });
    EXPECT_EQ(info ? info->names.front() : "no description", "mr-test");
    fs::remove(special_path());
  }
}

TEST_F(TerminfoSpecialFiles, ReadingOneDirectlyGivesNoDescription) {
  for (const SpecialEntry& entry : special_entries()) {
    SCOPED_TRACE(entry.kind);
    entry.make(special_path());
    EXPECT_FALSE(without_hanging<std::optional<TermInfo>>(
        [&] { return read_terminfo_file(special_path().string()); }));
    fs::remove(special_path());
  }
}

#else

TEST(TerminfoSpecialFiles, LookupPassesOverThemToTheNextDirectory) {
  GTEST_SKIP() << "no FIFOs or device files in a Windows directory";
}

#endif

}  // namespace
}  // namespace runner

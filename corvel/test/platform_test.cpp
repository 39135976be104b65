// The operating-system layer: renames that must or must not replace, unique temporary files,
// the lock file's content and the process checks that cleanup relies on.
#include <runner/runner.h>
#include <runner/test.h>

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

namespace platform {
namespace {

using namespace corvel;
namespace fs = std::filesystem;
using namespace std::string_literals;

// A folder whose name is outside ASCII, for the files of a test.
struct Folder {
  void set_up() { fs::create_directories(dir); }

  // Writes a temporary file in the same folder first and then renames it, so the target appears
  // with its full content. An existing target is replaced.
  void write(const fs::path& path, const std::string& bytes) {
    const auto temp = create_unique_file(dir, ".w-", bytes);
    RUNNER_CHECK(rename_replace(temp, path));
  }

  std::optional<std::string> content(const fs::path& path) { return read_file(path, 1 << 20); }

  base::TempDir temp;
  // Declared after temp because its initializer uses temp.path().
  fs::path dir = temp.path() / base::path_from_utf8("d\xc3\xafr \xce\xa9");
};

RUNNER_TEST_F(Folder, renames_replace_only_when_asked_to) {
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
    auto note = runner::note(c.replace ? "replacing" : "not replacing",
                             c.target_exists ? " an existing file" : " nothing");
    const fs::path from = dir / "from";
    const fs::path to = dir / "to";
    // The cases share one folder, so the target left by the previous case has to go first. A
    // source left by a refused rename is simply overwritten by write.
    fs::remove(to);
    write(from, "new");
    if (c.target_exists) write(to, "old");
    const bool moved = c.replace ? rename_replace(from, to) : rename_no_replace(from, to);
    runner::expect_eq(moved, c.moved);
    // A rename is refused only in the case where "old" was already there, so the old content must
    // then be untouched and the source still in place.
    runner::expect_eq(content(to), c.moved ? "new" : "old");
    runner::expect_eq(fs::exists(from), !c.moved);
  }
}

RUNNER_TEST_F(Folder, replacing_waits_for_a_reader_that_holds_the_target_for_a_moment) {
  const fs::path target = dir / "received";
  write(target, "old");
  write(dir / "from", "new");
  // Windows (and Wine even more) refuses to replace a file that someone has open.
  auto reader = std::make_unique<std::ifstream>(target, std::ios::binary);
  RUNNER_CHECK(reader->is_open());
  std::thread closer(runner::in_this_capture([&reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    reader.reset();
  }));
  bool moved = false;
  std::string failure;
  // The exception is caught and kept as text because closer must be joined first: destroying a
  // thread that is still joinable ends the program.
  try {
    moved = rename_replace(dir / "from", target);
  } catch (const std::system_error& error) {
    failure = error.what();
  }
  closer.join();
  runner::expect_eq(failure, "");
  RUNNER_EXPECT(moved);
  runner::expect_eq(content(target), "new");
}

RUNNER_TEST_F(Folder, replacing_a_file_that_is_gone_reports_it) {
  // A missing source is reported as false and not by an exception, and no empty target is left
  // behind.
  RUNNER_EXPECT(!rename_replace(dir / "missing", dir / "to"));
  RUNNER_EXPECT(!fs::exists(dir / "to"));
}

RUNNER_TEST_F(Folder, temporary_files_are_new_and_hold_the_exact_bytes) {
  // Line ends, a NUL and 0x1a are bytes that text mode on Windows or C string handling would
  // change or cut off. The s suffix keeps the part after the NUL.
  const std::string bytes = "a\r\nb\0c\x1a"s;
  const auto first = create_unique_file(dir, ".tmp-", bytes);
  const auto second = create_unique_file(dir, ".tmp-", bytes);
  runner::expect_ne(first, second);
  for (const auto& path : {first, second}) {
    runner::expect_eq(path.parent_path(), dir);
    RUNNER_EXPECT(base::utf8_from_path(path.filename()).starts_with(".tmp-"));
    runner::expect_eq(content(path), bytes);
  }
}

RUNNER_TEST_F(Folder, the_lock_file_holds_exactly_what_was_last_written) {
  const auto lock = LockedFile::acquire(dir / "seq");
  // Locking a file that did not exist yet gives empty content, not an error.
  runner::expect_eq(lock.read_all(), "");
  lock.replace_all("12345");
  runner::expect_eq(lock.read_all(), "12345");
  lock.replace_all("9");  // shorter: nothing of the old content may remain
  runner::expect_eq(lock.read_all(), "9");
}

}  // namespace
}  // namespace platform

namespace process {
namespace {

using namespace corvel;

RUNNER_TEST(only_running_processes_count_as_alive) {
  RUNNER_EXPECT(process_alive(current_pid()));
  runner::expect_ne(parent_pid(), current_pid());
  // Uses the id of a real process that has ended, so the check covers more than numbers that were
  // never valid.
  RUNNER_EXPECT(!process_alive(testing::ended_process_id()));
  // On POSIX, kill treats 0 and -1 as groups of processes, so passing them on could look like
  // success. 1 << 40 does not fit in 32 bits and would be cut down to 0.
  for (const Pid impossible : {Pid{0}, Pid{-1}, Pid{1} << 40}) {
    auto note = runner::note("process ", impossible);
    RUNNER_EXPECT(!process_alive(impossible));
  }
}

}  // namespace
}  // namespace process

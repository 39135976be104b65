// The built executable keeps its store to its user: private files, no data directory that
// others can write to, and no links followed out of the store.
#include <runner/test.h>

#include <filesystem>
#include <fstream>

#include "base/temp_dir.h"
#include "base/utf8_path.h"
#include "message.h"
#include "support/child_process.h"
#include "support/posix_shell.h"
#include "support/text_checks.h"

namespace private_store {
namespace {

using namespace corvel;
namespace fs = std::filesystem;

// Masking an entry's mode with this must leave nothing: 0600 passes, while 0644 leaves 0044 and
// fails.
constexpr auto GROUP_AND_OTHERS = fs::perms::group_all | fs::perms::others_all;

// A home of its own, where corvel runs as a child process.
struct Home {
  testing::ChildResult corvel(const std::vector<std::string>& args, const std::string& input = "",
                              const testing::Launcher& launcher = {}) {
    return testing::run_corvel(args, env, input, launcher);
  }

  // Comes first because env and data are initialised from its path, in the order declared.
  base::TempDir home;
  testing::EnvChanges env = testing::child_env(home.path());
  fs::path data = home.path() / ".kry/corvelery";
};

RUNNER_TEST_F(Home, everything_created_is_private_whatever_the_umask) {
  // A umask of 022 would leave files made with the usual modes at 0644 and folders at 0755, so
  // corvel has to set tighter ones itself. exec then runs the program, $0, with its arguments.
  const auto umask_022 = testing::posix_shell("umask 022; exec \"$0\" \"$@\"");
  if (!umask_022) runner::skip("file modes are POSIX's (Windows: the profile's access list)");
  corvel({"setup", "bird"}, "", *umask_022);
  corvel({"send", "bird", "a"}, "private\n", *umask_022);
  corvel({"send", "bird", "b", "--deferred"}, "waiting\n", *umask_022);
  runner::check_eq(corvel({"poll", "bird", "--once"}, "", *umask_022).exit_code, 0);
  int checked = 0;
  // Walks what lies below the data directory but not the directory itself, which is checked after
  // the loop.
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    const auto perms = entry.symlink_status().permissions();
    runner::expect_eq(perms & GROUP_AND_OTHERS, fs::perms::none,
                      base::utf8_from_path(entry.path()));
    ++checked;
  }
  runner::expect_eq(fs::status(data).permissions() & GROUP_AND_OTHERS, fs::perms::none);
  // Keeps the test from passing on a nearly empty store, where the loop would have had little to
  // check.
  runner::expect_gt(checked, 5, "records, markers, messages, the received copy");
}

RUNNER_TEST_F(Home, a_data_directory_others_can_write_to_is_refused) {
  // Only asks whether there is a POSIX shell; the launcher itself is not used.
  if (!testing::posix_shell("")) {
    runner::skip("access here is POSIX modes; Windows has the profile's access list");
  }
  runner::check_eq(corvel({"setup", "bird"}).exit_code, 0);
  // Adds the two write bits and keeps the owner's access, so that corvel can still get in and the
  // refusal comes from the mode.
  fs::permissions(data, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
  for (const auto& args :
       {std::vector<std::string>{"list"}, std::vector<std::string>{"send", "bird", "x"},
        std::vector<std::string>{"poll", "bird", "--once"}}) {
    auto note = runner::note("corvel ", args[0]);
    const auto result = corvel(args, "planted?\n");
    runner::expect_eq(result.exit_code, 1);
    testing::expect_contains(result.err, "is writable by other users");
    testing::expect_contains(result.err, "chmod 700");
  }
  // With the owner's bits alone, list works again: the refusal depends on the current mode and
  // leaves nothing behind.
  fs::permissions(data, fs::perms::owner_all);
  runner::expect_eq(corvel({"list"}).exit_code, 0);
}

RUNNER_TEST_F(Home, a_data_directory_of_another_user_is_refused) {
  runner::check_eq(corvel({"setup", "bird"}).exit_code, 0);
  // Only the superuser can give a directory away; elsewhere the shell reports that it cannot.
  const auto give_away =
      testing::posix_shell("chown 65534 \"$1\" 2>/dev/null || exit 77; shift; exec \"$0\" \"$@\"");
  if (!give_away) runner::skip("no POSIX shell and owners (Windows)");
  // The shell takes the data path as $1 for chown and shifts it away, so corvel itself receives
  // only list.
  const auto result = corvel({data.string(), "list"}, "", *give_away);
  // 77 is the script's own exit code for a failed chown, distinct from the 1 expected of corvel's
  // refusal.
  if (result.exit_code == 77) runner::skip("giving a directory to another user needs root");
  runner::expect_eq(result.exit_code, 1);
  testing::expect_contains(result.err, "belongs to another user");
}

RUNNER_TEST_F(Home, links_inside_the_store_are_not_followed) {
  runner::check_eq(corvel({"setup", "bird"}).exit_code, 0);
  const fs::path outside = home.path() / "outside";
  std::ofstream(outside, std::ios::binary) << "precious";
  MessageHeader header;
  header.from = "intruder";
  const fs::path foreign = home.path() / "foreign.msg";
  // A well-formed message, so that its content gives no reason to hold it back and only the link
  // does.
  std::ofstream(foreign, std::ios::binary) << encode_message(header, "read me\n");
  std::error_code error;
  fs::remove(data / "bird/info.json");
  // The record had to be removed first, as create_symlink fails on an existing name.
  fs::create_symlink(outside, data / "bird/info.json", error);
  if (error) runner::skip("cannot make symbolic links here: " + error.message());
  fs::create_symlink(foreign, data / "bird/inbox/00000000000000000001.msg");
  corvel({"setup", "bird"});  // rewrites the record: the link is replaced, not written through
  std::ifstream in(outside, std::ios::binary);
  runner::expect_eq(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  RUNNER_EXPECT(!fs::is_symlink(data / "bird/info.json"));
  corvel({"send", "bird", "friend"}, "real\n");
  // Following the inbox link would put the intruder's message into this output as well.
  runner::expect_eq(corvel({"poll", "bird", "--once"}).out, "__REPLY_TO__:friend\nreal\n");
}

}  // namespace
}  // namespace private_store

// The store's folders as the built executable meets them: links among them are refused
// without touching what they lead to, a folder that cannot be read is an error and never an
// empty folder, and homes whose paths pass 260 characters work as any other.
#include <runner/test.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <variant>

#include "base/dir_entries.h"
#include "base/long_path.h"
#include "base/temp_dir.h"
#include "base/utf8_path.h"
#include "message.h"
#include "support/child_process.h"
#include "support/folder_link.h"
#include "support/posix_shell.h"
#include "support/text_checks.h"

namespace store_folders {
namespace {

using namespace corvel;
namespace fs = std::filesystem;

// Everything below dir as relative names, so that a test sees any file added or removed.
std::set<std::string> tree(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.insert(base::utf8_from_path(fs::relative(entry.path(), dir)));
  }
  return names;
}

// Removes dir and everything in it at any path length (the standard library's removal stops at
// Windows' 260 characters).
void remove_tree(const fs::path& dir) {
  const auto listed = base::list_directory(dir);
  if (const auto* entries = std::get_if<std::vector<base::DirEntry>>(&listed)) {
    for (const auto& entry : *entries) {
      const fs::path path = dir / base::path_from_utf8(entry.name);
      if (entry.kind == base::EntryKind::directory) {
        remove_tree(path);
      } else {
        fs::remove(base::long_path(path));
      }
    }
  }
  fs::remove(base::long_path(dir));
}

// A home of its own, where corvel runs as a child process.
struct Home {
  testing::ChildResult corvel(const std::vector<std::string>& args, const std::string& input = "",
                              const testing::Launcher& launcher = {}) {
    return testing::run_corvel(args, env, input, launcher);
  }

  base::TempDir home;
  testing::EnvChanges env = testing::child_env(home.path());
  fs::path data = home.path() / ".kry/corvelery";
};

struct LinkCase {
  const char* name;
  const char* folder;  // relative to the data directory
  std::vector<std::string> args;
  const char* input;
};

// Each command that reads, writes or removes in the linked folder, so that a link followed
// shows as a change outside the store.
const LinkCase LINK_CASES[] = {
    {"inbox_send", "bird/inbox", {"send", "bird", "friend"}, "planted?\n"},
    {"inbox_poll", "bird/inbox", {"poll", "bird", "--once"}, ""},
    {"inbox_list", "bird/inbox", {"list"}, ""},
    {"listeners_stop", "bird/listeners", {"stop", "bird"}, ""},
    {"listeners_send", "bird/listeners", {"send", "bird", "friend"}, "hello\n"},
    {"claimed_poll", "bird/claimed", {"poll", "bird", "--once"}, ""},
    {"received_reply", "bird/received", {"reply", "friend", "bird"}, "answer\n"},
    {"received_poll", "bird/received", {"poll", "bird", "--once"}, ""},
    {"rejected_poll", "bird/rejected", {"poll", "bird", "--once"}, ""},
    {"perch_setup", "bird", {"setup", "bird"}, ""},
};

RUNNER_TEST_TABLE_F(Home, a_linked_folder_is_refused_and_what_it_leads_to_stays_untouched,
                    LINK_CASES) {
  runner::check_eq(corvel({"setup", "bird"}).exit_code, 0);
  runner::check_eq(corvel({"setup", "friend"}).exit_code, 0);
  // A message waits, so that a poll through the link would have something to hand out.
  runner::check_eq(corvel({"send", "bird", "friend"}, "waiting\n").exit_code, 0);
  // Elsewhere: a folder whose files look like the store's own.
  const fs::path outside = home.path() / "outside";
  fs::create_directories(outside);
  MessageHeader header;
  header.from = "friend";
  std::ofstream(outside / "00000000000000000007.msg", std::ios::binary)
      << encode_message(header, "from outside\n");
  std::ofstream(outside / "poll-1-9", std::ios::binary) << "";
  std::ofstream(outside / "friend", std::ios::binary) << encode_message(header, "old\n");
  const fs::path folder = data / row.folder;
  if (fs::exists(folder)) {
    fs::rename(folder, home.path() / "moved-away");
  }
  if (const auto refused = testing::make_folder_link(outside, folder)) {
    runner::skip("no folder link can be made here: " + *refused);
  }
  const auto before = tree(outside);

  const auto result = corvel(row.args, row.input);

  runner::expect_eq(result.exit_code, 1, result.err);
  testing::expect_contains(result.err, "is a link");
  testing::expect_contains(result.err, base::utf8_from_path(folder.filename()));
  runner::expect_eq(result.out, "");
  runner::expect_eq(tree(outside), before);
}

RUNNER_TEST_F(Home, a_folder_that_cannot_be_read_is_an_error_not_an_empty_folder) {
  // Without read permission on a folder only the superuser reads it; as the superuser, corvel
  // runs without the capabilities that pass over permissions.
  const auto launcher = testing::posix_shell(
      "if [ \"$(id -u)\" = 0 ]; then command -v setpriv >/dev/null || exit 77; "
      "exec setpriv --bounding-set=-dac_override,-dac_read_search -- \"$0\" \"$@\"; fi; "
      "exec \"$0\" \"$@\"");
  if (!launcher) runner::skip("folder permissions here are POSIX modes (Windows: access lists)");
  runner::check_eq(corvel({"setup", "bird"}).exit_code, 0);
  runner::check_eq(corvel({"send", "bird", "friend"}, "waiting\n").exit_code, 0);
  // Files can still be made there, so every command gets as far as reading the folder.
  fs::permissions(data / "bird/inbox", fs::perms::owner_write | fs::perms::owner_exec);
  const std::vector<std::vector<std::string>> commands = {{"list"},
                                                          {"poll", "bird", "--once"},
                                                          {"send", "bird", "friend"},
                                                          {"reply", "friend", "bird"}};
  for (const auto& args : commands) {
    auto note = runner::note("corvel ", args[0]);
    const auto result = corvel(args, "more\n", *launcher);
    if (result.exit_code == 77) runner::skip("running as the superuser without setpriv");
    runner::expect_eq(result.exit_code, 1, result.err);
    testing::expect_contains(result.err, "cannot read the folder");
    testing::expect_contains(result.err, "inbox");
  }
  fs::permissions(data / "bird/inbox", fs::perms::owner_all);
  runner::expect_eq(corvel({"poll", "bird", "--once"}).out, "__REPLY_TO__:friend\nwaiting\n");
}

RUNNER_TEST_F(Home, a_home_longer_than_260_characters_works) {
  fs::path long_home = home.path();
  for (const char part : {'h', 'o', 'm', 'e', 'x'}) {
    long_home /= std::string(55, part);
    fs::create_directory(base::long_path(long_home));
  }
  runner::check_gt(base::utf8_from_path(long_home / ".kry/corvelery/bird/inbox").size(), 300u);
  env["KRY_HOME"] = base::utf8_from_path(long_home / ".kry");
  runner::check_eq(corvel({"setup", "bird"}).exit_code, 0);
  const auto sent = corvel({"send", "bird", "friend"}, "over the limit\n");
  runner::check_eq(sent.exit_code, 0, sent.err);
  const auto listed = corvel({"list"});
  runner::expect_eq(listed.exit_code, 0, listed.err);
  testing::expect_starts_with(listed.out, "bird state=listener unread=1 ");
  const auto polled = corvel({"poll", "bird", "--once"});
  runner::expect_eq(polled.exit_code, 0, polled.err);
  runner::expect_eq(polled.out, "__REPLY_TO__:friend\nover the limit\n");
  runner::expect_eq(corvel({"list"}).out.find("unread=0"),
                    std::string("bird state=listener ").size());
  remove_tree(home.path() / std::string(55, 'h'));
}

}  // namespace
}  // namespace store_folders

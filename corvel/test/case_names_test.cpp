// Names that differ only in letter case, which Windows' file system takes for one name: a new
// perch may not take such a name, a command never reaches a perch under another case, and
// senders of such names keep their received messages apart.
#include <runner/test.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "base/dir_entries.h"
#include "base/long_path.h"
#include "base/temp_dir.h"
#include "base/utf8_path.h"
#include "message.h"
#include "support/child_process.h"
#include "support/text_checks.h"

namespace case_names {
namespace {

using namespace corvel;
namespace fs = std::filesystem;

// A home of its own, where corvel runs as a child process.
struct Home {
  testing::ChildResult corvel(const std::vector<std::string>& args, const std::string& input = "") {
    return testing::run_corvel(args, env, input);
  }

  // True where the file system tells names apart by letter case (Linux, not Windows).
  bool case_sensitive() {
    fs::create_directories(home.path() / "probe");
    return !fs::exists(home.path() / "PROBE");
  }

  base::TempDir home;
  testing::EnvChanges env = testing::child_env(home.path());
  fs::path data = home.path() / ".kry/corvelery";
};

struct TwinCase {
  const char* name;
  std::vector<std::string> args;
};

const TwinCase TWIN_CASES[] = {
    {"setup", {"setup", "alpha"}},
    {"setup_worker", {"setup", "ALPHA", "--worker"}},
    {"poll_setup", {"poll", "aLpHa", "--setup", "--once"}},
};

RUNNER_TEST_TABLE_F(Home, a_new_perch_named_like_another_is_refused, TWIN_CASES) {
  runner::check_eq(corvel({"setup", "Alpha"}).exit_code, 0);
  const auto result = corvel(row.args);
  runner::expect_eq(result.exit_code, 1, result.err);
  testing::expect_contains(result.err, "a perch named Alpha already exists");
  testing::expect_lacks(result.err, "READY:");
  const auto listed = corvel({"list"});
  testing::expect_starts_with(listed.out, "Alpha state=listener ");
  runner::expect_eq(std::count(listed.out.begin(), listed.out.end(), '\n'), 1, listed.out);
}

RUNNER_TEST_F(Home, commands_never_reach_a_perch_under_another_case) {
  runner::check_eq(corvel({"setup", "Alpha"}).exit_code, 0);
  const auto sent = corvel({"send", "alpha", "friend"}, "lost?\n");
  runner::expect_eq(sent.exit_code, 1);
  testing::expect_contains(sent.err, "NO_PERCH:alpha");
  corvel({"stop", "alpha"});
  const auto listed = corvel({"list"});
  testing::expect_starts_with(listed.out, "Alpha state=listener unread=0 ");
  runner::expect_eq(corvel({"setup", "Alpha"}).exit_code, 0);  // its own name, in its own case
}

RUNNER_TEST_F(Home, perches_of_an_older_store_that_differ_only_in_case_keep_working) {
  if (!case_sensitive()) runner::skip("this file system cannot hold both names (Windows)");
  runner::check_eq(corvel({"setup", "Alpha"}).exit_code, 0);
  fs::copy(data / "Alpha", data / "alpha", fs::copy_options::recursive);
  for (const char* name : {"Alpha", "alpha"}) {
    auto perch = runner::note("perch ", name);
    runner::expect_eq(corvel({"setup", name}).exit_code, 0);
    runner::expect_eq(corvel({"send", name, "friend"}, std::string("to ") + name + "\n").exit_code,
                      0);
  }
  runner::expect_eq(corvel({"poll", "alpha", "--once"}).out, "__REPLY_TO__:friend\nto alpha\n");
  runner::expect_eq(corvel({"poll", "Alpha", "--once"}).out, "__REPLY_TO__:friend\nto Alpha\n");
}

// The names in dir, read at any path length (a temporary folder may be deep).
std::vector<std::string> names_in(const fs::path& dir) {
  const auto listed = base::list_directory(dir);
  std::vector<std::string> names;
  if (const auto* entries = std::get_if<std::vector<base::DirEntry>>(&listed)) {
    for (const auto& entry : *entries) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<StoredMessage> message_at(const fs::path& path) {
  std::ifstream in(base::long_path(path), std::ios::binary);
  return decode_message(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The id of the message that the reply just committed to target's inbox answers.
std::string answered_id(const fs::path& inbox) {
  const auto names = names_in(inbox);
  if (names.empty()) return "(no message)";
  const auto message = message_at(inbox / names.back());
  return message ? message->header.re : "(unreadable)";
}

RUNNER_TEST_F(Home, senders_named_alike_never_share_a_received_file) {
  runner::check_eq(corvel({"setup", "bird"}).exit_code, 0);
  runner::check_eq(corvel({"setup", "Bob"}).exit_code, 0);
  runner::check_eq(corvel({"send", "bird", "Bob"}, "from Bob\n").exit_code, 0);
  runner::check_eq(corvel({"poll", "bird", "--once"}).exit_code, 0);
  runner::check_eq(corvel({"send", "bird", "bob"}, "from bob\n").exit_code, 0);
  runner::check_eq(corvel({"poll", "bird", "--once"}).exit_code, 0);
  // Their files differ even to a file system that ignores letter case.
  std::set<std::string> folded;
  for (std::string name : names_in(data / "bird/received")) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    folded.insert(name);
  }
  runner::expect_eq(folded.size(), 2u);
  // The reply to Bob answers Bob's message, not the later one of bob.
  std::string bobs_id;
  for (const auto& name : names_in(data / "bird/received")) {
    const auto message = message_at(data / "bird/received" / base::path_from_utf8(name));
    if (message && message->header.from == "Bob") bobs_id = message->header.id;
  }
  runner::check_ne(bobs_id, "", "no received file holds Bob's message");
  const auto replied = corvel({"reply", "Bob", "bird"}, "answer\n");
  runner::check_eq(replied.exit_code, 0, replied.err);
  runner::expect_eq(answered_id(data / "Bob/inbox"), bobs_id);
}

RUNNER_TEST_F(Home, a_received_file_of_an_older_store_is_still_answered) {
  runner::check_eq(corvel({"setup", "bird"}).exit_code, 0);
  runner::check_eq(corvel({"setup", "Bob"}).exit_code, 0);
  MessageHeader header;
  header.id = "0123456789abcdef";
  header.from = "Bob";
  fs::create_directories(base::long_path(data / "bird/received"));
  std::ofstream(base::long_path(data / "bird/received/Bob"), std::ios::binary)
      << encode_message(header, "old\n");
  const auto replied = corvel({"reply", "Bob", "bird"}, "answer\n");
  runner::check_eq(replied.exit_code, 0, replied.err);
  runner::expect_eq(answered_id(data / "Bob/inbox"), "0123456789abcdef");
}

}  // namespace
}  // namespace case_names

// Names that differ only in letter case, which Windows' file system takes for one name: a new
// perch may not take such a name, a command never reaches a perch under another case, and
// senders of such names keep their received messages apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <variant>

#include "base/dir_entries.h"
#include "base/long_path.h"
#include "base/temp_dir.h"
#include "base/utf8_path.h"
#include "message.h"
#include "support/child_process.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

class CaseNamesTest : public ::testing::Test {
 protected:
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

// Parameterised tests are named by their case in GoogleTest's reports.
void PrintTo(const TwinCase& c, std::ostream* out) {
  *out << c.name;
}

const TwinCase TWIN_CASES[] = {
    {"setup", {"setup", "alpha"}},
    {"setup_worker", {"setup", "ALPHA", "--worker"}},
    {"poll_setup", {"poll", "aLpHa", "--setup", "--once"}},
};

class CaseTwinTest : public CaseNamesTest, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(CaseTwinTest, ANewPerchNamedLikeAnotherIsRefused) {
  ASSERT_EQ(corvel({"setup", "Alpha"}).exit_code, 0);
  const auto result = corvel(GetParam().args);
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_NE(result.err.find("a perch named Alpha already exists"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("READY:"), std::string::npos) << result.err;
  const auto listed = corvel({"list"});
  EXPECT_TRUE(listed.out.starts_with("Alpha state=listener ")) << listed.out;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1) << listed.out;
}

INSTANTIATE_TEST_SUITE_P(Commands, CaseTwinTest, ::testing::ValuesIn(TWIN_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaseNamesTest, CommandsNeverReachAPerchUnderAnotherCase) {
  ASSERT_EQ(corvel({"setup", "Alpha"}).exit_code, 0);
  const auto sent = corvel({"send", "alpha", "friend"}, "lost?\n");
  EXPECT_EQ(sent.exit_code, 1);
  EXPECT_NE(sent.err.find("NO_PERCH:alpha"), std::string::npos) << sent.err;
  corvel({"stop", "alpha"});
  const auto listed = corvel({"list"});
  EXPECT_TRUE(listed.out.starts_with("Alpha state=listener unread=0 ")) << listed.out;
  EXPECT_EQ(corvel({"setup", "Alpha"}).exit_code, 0);  // its own name, in its own case
}

TEST_F(CaseNamesTest, PerchesOfAnOlderStoreThatDifferOnlyInCaseKeepWorking) {
  if (!case_sensitive()) GTEST_SKIP() << "this file system cannot hold both names (Windows)";
  ASSERT_EQ(corvel({"setup", "Alpha"}).exit_code, 0);
  fs::copy(data / "Alpha", data / "alpha", fs::copy_options::recursive);
  for (const char* name : {"Alpha", "alpha"}) {
    EXPECT_EQ(corvel({"setup", name}).exit_code, 0) << name;
    EXPECT_EQ(corvel({"send", name, "friend"}, std::string("to ") + name + "\n").exit_code, 0);
  }
  EXPECT_EQ(corvel({"poll", "alpha", "--once"}).out, "__REPLY_TO__:friend\nto alpha\n");
  EXPECT_EQ(corvel({"poll", "Alpha", "--once"}).out, "__REPLY_TO__:friend\nto Alpha\n");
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

TEST_F(CaseNamesTest, SendersNamedAlikeNeverShareAReceivedFile) {
  ASSERT_EQ(corvel({"setup", "bird"}).exit_code, 0);
  ASSERT_EQ(corvel({"setup", "Bob"}).exit_code, 0);
  ASSERT_EQ(corvel({"send", "bird", "Bob"}, "from Bob\n").exit_code, 0);
  ASSERT_EQ(corvel({"poll", "bird", "--once"}).exit_code, 0);
  ASSERT_EQ(corvel({"send", "bird", "bob"}, "from bob\n").exit_code, 0);
  ASSERT_EQ(corvel({"poll", "bird", "--once"}).exit_code, 0);
  // Their files differ even to a file system that ignores letter case.
  std::set<std::string> folded;
  for (std::string name : names_in(data / "bird/received")) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    folded.insert(name);
  }
  EXPECT_EQ(folded.size(), 2u);
  // The reply to Bob answers Bob's message, not the later one of bob.
  std::string bobs_id;
  for (const auto& name : names_in(data / "bird/received")) {
    const auto message = message_at(data / "bird/received" / base::path_from_utf8(name));
    if (message && message->header.from == "Bob") bobs_id = message->header.id;
  }
  ASSERT_FALSE(bobs_id.empty());
  const auto replied = corvel({"reply", "Bob", "bird"}, "answer\n");
  ASSERT_EQ(replied.exit_code, 0) << replied.err;
  EXPECT_EQ(answered_id(data / "Bob/inbox"), bobs_id);
}

TEST_F(CaseNamesTest, AReceivedFileOfAnOlderStoreIsStillAnswered) {
  ASSERT_EQ(corvel({"setup", "bird"}).exit_code, 0);
  ASSERT_EQ(corvel({"setup", "Bob"}).exit_code, 0);
  MessageHeader header;
  header.id = "0123456789abcdef";
  header.from = "Bob";
  fs::create_directories(base::long_path(data / "bird/received"));
  std::ofstream(base::long_path(data / "bird/received/Bob"), std::ios::binary)
      << encode_message(header, "old\n");
  const auto replied = corvel({"reply", "Bob", "bird"}, "answer\n");
  ASSERT_EQ(replied.exit_code, 0) << replied.err;
  EXPECT_EQ(answered_id(data / "Bob/inbox"), "0123456789abcdef");
}

}  // namespace
}  // namespace corvel

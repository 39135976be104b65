// The built executable keeps its store to its user: private files, no data directory that
// others can write to, and no links followed out of the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/temp_dir.h"
#include "message.h"
#include "support/child_process.h"
#include "support/posix_shell.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

constexpr auto GROUP_AND_OTHERS = fs::perms::group_all | fs::perms::others_all;

class PrivateStoreTest : public ::testing::Test {
 protected:
  testing::ChildResult corvel(const std::vector<std::string>& args, const std::string& input = "",
                              const testing::Launcher& launcher = {}) {
    return testing::run_corvel(args, env, input, launcher);
  }

  base::TempDir home;
  testing::EnvChanges env = testing::child_env(home.path());
  fs::path data = home.path() / ".kry/corvelery";
};

TEST_F(PrivateStoreTest, EverythingCreatedIsPrivateWhateverTheUmask) {
  const auto umask_022 = testing::posix_shell("umask 022; exec \"$0\" \"$@\"");
  if (!umask_022) GTEST_SKIP() << "file modes are POSIX's (Windows: the profile's access list)";
  corvel({"setup", "bird"}, "", *umask_022);
  corvel({"send", "bird", "a"}, "private\n", *umask_022);
  corvel({"send", "bird", "b", "--deferred"}, "waiting\n", *umask_022);
  ASSERT_EQ(corvel({"poll", "bird", "--once"}, "", *umask_022).exit_code, 0);
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    const auto perms = entry.symlink_status().permissions();
    EXPECT_EQ(perms & GROUP_AND_OTHERS, fs::perms::none) << entry.path();
    ++checked;
  }
  EXPECT_EQ(fs::status(data).permissions() & GROUP_AND_OTHERS, fs::perms::none);
  EXPECT_GT(checked, 5);  // records, markers, messages, the received copy
}

TEST_F(PrivateStoreTest, ADataDirectoryOthersCanWriteToIsRefused) {
  if (!testing::posix_shell("")) {
    GTEST_SKIP() << "access here is POSIX modes; Windows has the profile's access list";
  }
  ASSERT_EQ(corvel({"setup", "bird"}).exit_code, 0);
  fs::permissions(data, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
  for (const auto& args :
       {std::vector<std::string>{"list"}, std::vector<std::string>{"send", "bird", "x"},
        std::vector<std::string>{"poll", "bird", "--once"}}) {
    const auto result = corvel(args, "planted?\n");
    EXPECT_EQ(result.exit_code, 1) << args[0];
    EXPECT_NE(result.err.find("is writable by other users"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("chmod 700"), std::string::npos) << result.err;
  }
  fs::permissions(data, fs::perms::owner_all);
  EXPECT_EQ(corvel({"list"}).exit_code, 0);
}

TEST_F(PrivateStoreTest, ADataDirectoryOfAnotherUserIsRefused) {
  ASSERT_EQ(corvel({"setup", "bird"}).exit_code, 0);
  // Only the superuser can give a directory away; elsewhere the shell reports that it cannot.
  const auto give_away =
      testing::posix_shell("chown 65534 \"$1\" 2>/dev/null || exit 77; shift; exec \"$0\" \"$@\"");
  if (!give_away) GTEST_SKIP() << "no POSIX shell and owners (Windows)";
  const auto result = corvel({data.string(), "list"}, "", *give_away);
  if (result.exit_code == 77) GTEST_SKIP() << "giving a directory to another user needs root";
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("belongs to another user"), std::string::npos) << result.err;
}

TEST_F(PrivateStoreTest, LinksInsideTheStoreAreNotFollowed) {
  ASSERT_EQ(corvel({"setup", "bird"}).exit_code, 0);
  const fs::path outside = home.path() / "outside";
  std::ofstream(outside, std::ios::binary) << "precious";
  MessageHeader header;
  header.from = "intruder";
  const fs::path foreign = home.path() / "foreign.msg";
  std::ofstream(foreign, std::ios::binary) << encode_message(header, "read me\n");
  std::error_code error;
  fs::remove(data / "bird/info.json");
  fs::create_symlink(outside, data / "bird/info.json", error);
  if (error) GTEST_SKIP() << "cannot make symbolic links here: " << error.message();
  fs::create_symlink(foreign, data / "bird/inbox/00000000000000000001.msg");
  corvel({"setup", "bird"});  // rewrites the record: the link is replaced, not written through
  std::ifstream in(outside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  EXPECT_FALSE(fs::is_symlink(data / "bird/info.json"));
  corvel({"send", "bird", "friend"}, "real\n");
  EXPECT_EQ(corvel({"poll", "bird", "--once"}).out, "__REPLY_TO__:friend\nreal\n");
}

}  // namespace
}  // namespace corvel

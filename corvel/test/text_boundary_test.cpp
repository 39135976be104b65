// The built executable at its boundaries: bytes on the standard streams pass unchanged, and
// paths, arguments and environment values outside ASCII arrive intact (on Windows they have to
// be read as UTF-16 rather than in the ANSI code page).
#include <gtest/gtest.h>

#include <filesystem>

#include "base/temp_dir.h"
#include "base/utf8_path.h"
#include "files.h"
#include "perch_record.h"
#include "platform/process.h"
#include "support/child_process.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;
using testing::run_corvel;
using namespace std::string_literals;

class TextBoundaryTest : public ::testing::Test {
 protected:
  testing::ChildResult corvel(const std::vector<std::string>& args, const std::string& input = "") {
    return run_corvel(args, env, input);
  }

  fs::path perch_dir(const std::string& id) const { return home / ".kry" / "corvelery" / id; }

  base::TempDir temp;
  // Letters from three scripts and a space, none of them in every ANSI code page.
  fs::path home = temp.path() / base::path_from_utf8("h\xc3\xb6me \xce\xa9 \xe6\x97\xa5");
  testing::EnvChanges env = testing::child_env(home);
};

TEST_F(TextBoundaryTest, BodiesPassByteForByteThroughAHomeOutsideAscii) {
  struct Case {
    std::string body;
    std::string printed;  // what poll prints after the sender line
  };
  const Case cases[] = {
      {"crlf\r\nlines\r\n", "crlf\r\nlines\r\n"},
      {"nul\0and\x1a after\n"s, "nul\0and\x1a after\n"s},
      {"ends with cr\r", "ends with cr\r\n"},
      {"\xc3\xbcnic\xc3\xb6"
       "de \xf0\x9f\x90\xa6\n",
       "\xc3\xbcnic\xc3\xb6"
       "de \xf0\x9f\x90\xa6\n"},
  };
  fs::create_directories(home);
  const auto setup = corvel({"setup", "bird"});
  ASSERT_EQ(setup.exit_code, 0) << setup.err;
  EXPECT_EQ(setup.err, "READY:bird\n");  // no "\r\n" on standard error either
  EXPECT_TRUE(fs::is_regular_file(perch_dir("bird") / "ready"));
  for (const auto& c : cases) {
    const auto sent = corvel({"send", "bird", "x"}, c.body);
    EXPECT_EQ(sent.exit_code, 0) << sent.err;
    EXPECT_EQ(sent.err, "SENT:bird\n");
    const auto poll = corvel({"poll", "bird", "--once"});
    EXPECT_EQ(poll.exit_code, 0) << poll.err;
    EXPECT_EQ(poll.out, "__REPLY_TO__:x\n" + c.printed);
  }
}

TEST_F(TextBoundaryTest, ArgumentsAndEnvironmentArriveAsUtf8) {
  const std::string session =
      "s\xc3\xa9"
      "ance-\xce\xa9";
  env["CORVEL_SESSION_ID"] = session;
  ASSERT_EQ(corvel({"setup", "bird"}).exit_code, 0);
  const auto record = record_from_json(read_file(perch_dir("bird") / "info.json", 4096).value());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->session_id, session);
  EXPECT_EQ(corvel({"list"}).out,
            "bird state=listener unread=0 poll=none session=" + session + "\n");
  // An identity outside ASCII is refused, and the message shows the very bytes it was given.
  const auto refused = corvel({"setup", "b\xc3\xafrd"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find("'b\\xc3\\xafrd'"), std::string::npos) << refused.err;
}

TEST_F(TextBoundaryTest, SetupRecordsTheCallingProcess) {
  ASSERT_EQ(corvel({"setup", "bird"}).exit_code, 0);
  const auto record = record_from_json(read_file(perch_dir("bird") / "info.json", 4096).value());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->pid, current_pid());
}

}  // namespace
}  // namespace corvel

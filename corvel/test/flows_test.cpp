// Command sequences run in-process: what one command leaves behind, the next one sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/temp_dir.h"
#include "files.h"
#include "perch_record.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/cli_harness.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

class FlowsTest : public ::testing::Test {
 protected:
  testing::CliOutcome run(const std::vector<std::string>& args,
                          const std::optional<std::string>& input = std::nullopt) {
    return testing::run_in_process(args, env, input);
  }

  fs::path perch_dir(const std::string& id) const { return home.path() / ".kry/corvelery" / id; }

  PerchRecord record(const std::string& id) const {
    return record_from_json(*read_file(perch_dir(id) / "info.json", 4096)).value();
  }

  void write_record(const std::string& id, const PerchRecord& record) {
    fs::create_directories(perch_dir(id) / "inbox");
    std::ofstream(perch_dir(id) / "ready").flush();
    std::ofstream(perch_dir(id) / "info.json", std::ios::binary) << record_to_json(record);
  }

  base::TempDir home;
  std::map<std::string, std::string> env = testing::home_env(home.path());
};

TEST_F(FlowsTest, PollHandsOutEverythingInOrderOfArrival) {
  run({"setup", "bird"});
  EXPECT_EQ(run({"send", "bird", "a", "--deferred"}, "first\n").status, 0);
  EXPECT_EQ(run({"deliver", "bird", "b"}, "second").status, 0);
  EXPECT_EQ(run({"send", "bird", "a"}, std::string("third\0bytes\n", 12)).status, 0);
  const auto poll = run({"poll", "bird", "--once"});
  EXPECT_EQ(poll.status, 0);
  EXPECT_EQ(poll.out, "__REPLY_TO__:a\nfirst\n__REPLY_TO__:b\nsecond\n__REPLY_TO__:a\n" +
                          std::string("third\0bytes\n", 12));
  EXPECT_TRUE(fs::is_empty(perch_dir("bird") / "inbox"));
  EXPECT_TRUE(fs::is_empty(perch_dir("bird") / "claimed"));
}

TEST_F(FlowsTest, ReplyAnswersTheLatestMessageWaitingOrHandedOut) {
  run({"setup", "replier"});
  run({"setup", "target"});
  run({"deliver", "replier", "target"}, "original message\n");
  const auto waiting = run({"reply", "target", "replier"}, "reply body\n");
  EXPECT_EQ(waiting.status, 0);
  EXPECT_NE(waiting.err.find("REPLIED:target"), std::string::npos);
  EXPECT_EQ(run({"poll", "replier", "--once"}).out, "__REPLY_TO__:target\noriginal message\n");
  const auto handed_out = run({"reply", "target", "replier"}, "again\n");
  EXPECT_NE(handed_out.err.find("REPLIED:target"), std::string::npos);
  EXPECT_EQ(run({"poll", "target", "--once"}).out,
            "__REPLY_TO__:replier\nreply body\n__REPLY_TO__:replier\nagain\n");
  run({"stop", "target"});
  const auto gone = run({"reply", "target", "replier"}, "lost?\n");
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("NO_PERCH:target"), std::string::npos);
}

TEST_F(FlowsTest, SetupRecordsTheCallerAndItsSession) {
  env["CORVEL_SESSION_ID"] = "s-42";
  run({"setup", "bird"});
  run({"setup", "bird-w1", "--worker"});
  EXPECT_EQ(record("bird").session_id, "s-42");
  EXPECT_EQ(record("bird").state, "listener");
  EXPECT_EQ(record("bird").pid, parent_pid());
  EXPECT_EQ(record("bird-w1").state, "working");
  // Resolution through the session picks the listener, never the worker.
  run({"send", "bird-w1"}, "task\n");
  EXPECT_EQ(run({"poll", "bird-w1", "--once"}).out, "__REPLY_TO__:bird\ntask\n");
  // Setting up again outside the session keeps the session.
  env.erase("CORVEL_SESSION_ID");
  run({"setup", "bird"});
  EXPECT_EQ(record("bird").session_id, "s-42");
}

TEST_F(FlowsTest, SessionResumeOffersListenersOfTheSessionOnly) {
  PerchRecord normal{"testbird",     999999,    "listen", "2026-01-01T00:00:00Z",
                     "test-session", "listener"};
  PerchRecord worker = normal;
  worker.corvel_id = "testbird-w1";
  worker.state = "working";
  PerchRecord other = normal;
  other.corvel_id = "elsewhere";
  other.session_id = "other-session";
  write_record("testbird", normal);
  write_record("testbird-w1", worker);
  write_record("elsewhere", other);
  EXPECT_EQ(run({"session-resume"}, "").out, "elsewhere\ntestbird\n");
  EXPECT_EQ(run({"session-resume"}, R"({"session_id":"test-session","x":[{}]})").out, "testbird\n");
  const auto none = run({"session-resume"}, R"({"session_id":"unknown"})");
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.status, 0);
  // A terminal is never read: the hook then covers every session.
  EXPECT_EQ(testing::run_in_process({"session-resume"}, env, "garbage", true).out,
            "elsewhere\ntestbird\n");
}

TEST_F(FlowsTest, CleanupStopsTheSessionsAbandonedPerchesAndKeepsTheirMessages) {
  const auto dead = testing::ended_process_id();
  write_record("gone", {"gone", dead, "listen", "", "s", "listener"});
  write_record("alive", {"alive", current_pid(), "listen", "", "s", "listener"});
  write_record("other", {"other", dead, "listen", "", "t", "listener"});
  run({"send", "gone", "x"}, "unread\n");
  const auto cleanup = run({"cleanup-session"}, R"({"session_id":"s"})");
  EXPECT_EQ(cleanup.status, 0);
  EXPECT_NE(cleanup.err.find("STOPPED:gone"), std::string::npos);
  EXPECT_NE(cleanup.err.find("CLEANED:1"), std::string::npos);
  EXPECT_FALSE(fs::exists(perch_dir("gone") / "ready"));
  EXPECT_TRUE(fs::exists(perch_dir("alive") / "ready"));
  EXPECT_TRUE(fs::exists(perch_dir("other") / "ready"));
  EXPECT_FALSE(fs::is_empty(perch_dir("gone") / "inbox"));
  run({"setup", "gone"});
  EXPECT_EQ(run({"poll", "gone", "--once"}).out, "__REPLY_TO__:x\nunread\n");
  // Without a session on standard input nothing is stopped.
  EXPECT_EQ(run({"cleanup-session"}, "").status, 0);
  EXPECT_TRUE(fs::exists(perch_dir("other") / "ready"));
}

TEST_F(FlowsTest, CommuneReachesTheOtherPerchesOfTheSession) {
  env["CORVEL_SESSION_ID"] = "s";
  run({"setup", "a"});
  run({"setup", "b"});
  run({"setup", "b-w1", "--worker"});
  env["CORVEL_SESSION_ID"] = "t";
  run({"setup", "c"});
  env["CORVEL_SESSION_ID"] = "s";
  const auto commune = run({"live", "commune", "a"}, "all hands\n");
  EXPECT_EQ(commune.status, 0);
  EXPECT_NE(commune.err.find("SENT:b\n"), std::string::npos);
  EXPECT_NE(commune.err.find("SENT:b-w1\n"), std::string::npos);
  EXPECT_EQ(commune.err.find("SENT:c"), std::string::npos);
  EXPECT_EQ(commune.err.find("SENT:a"), std::string::npos);
  EXPECT_NE(commune.err.find("COMMUNED:2"), std::string::npos);
  EXPECT_EQ(run({"poll", "b", "--once"}).out, "__REPLY_TO__:a\nall hands\n");
}

TEST_F(FlowsTest, PsycheDownloadShowsWithoutHandingOut) {
  run({"setup", "me"});
  run({"send", "me", "friend", "--deferred"}, "later\n");
  const auto shown = run({"live", "psyche-download", "me"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("corvel_id: me\n"), std::string::npos);
  EXPECT_NE(shown.out.find("unread: 1\n"), std::string::npos);
  EXPECT_NE(shown.out.find("from friend"), std::string::npos);
  EXPECT_NE(shown.out.find("deferred"), std::string::npos);
  EXPECT_FALSE(fs::is_empty(perch_dir("me") / "inbox"));
}

TEST_F(FlowsTest, SignoffFalseKeepsThePerchAndTrueStopsIt) {
  run({"setup", "me"});
  const auto soft = run({"live", "signoff", "false", "me"});
  EXPECT_NE(soft.err.find("SIGNED_OFF:me"), std::string::npos);
  EXPECT_TRUE(fs::exists(perch_dir("me") / "ready"));
  const auto hard = run({"live", "signoff", "me"});
  EXPECT_NE(hard.err.find("STOPPED:me"), std::string::npos);
  EXPECT_FALSE(fs::exists(perch_dir("me") / "ready"));
  EXPECT_EQ(run({"live", "signoff", "true", "me"}).status, 1);
}

TEST_F(FlowsTest, RebootRenewsTheRecordAndKeepsMessages) {
  write_record("me", {"me", 1, "listen", "2000-01-01T00:00:00Z", "s", "listener"});
  run({"send", "me", "x"}, "kept\n");
  const auto reboot = run({"reboot", "me"});
  EXPECT_EQ(reboot.status, 0);
  EXPECT_NE(reboot.err.find("REBOOTED:me"), std::string::npos);
  EXPECT_NE(record("me").started, "2000-01-01T00:00:00Z");
  EXPECT_EQ(record("me").session_id, "s");
  EXPECT_EQ(run({"poll", "me", "--once"}).out, "__REPLY_TO__:x\nkept\n");
}

TEST_F(FlowsTest, ListShowsEachPerchOnStandardOutput) {
  run({"setup", "b"});
  run({"setup", "a"});
  run({"send", "a", "x"}, "1");
  const auto list = run({"list"});
  EXPECT_EQ(list.out,
            "a state=listener unread=1 poll=none session=-\n"
            "b state=listener unread=0 poll=none session=-\n");
}

}  // namespace
}  // namespace corvel

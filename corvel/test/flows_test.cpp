// Command sequences run in-process: what one command leaves behind, the next one sees.
#include <runner/test.h>

#include <filesystem>
#include <fstream>

#include "base/temp_dir.h"
#include "files.h"
#include "perch_record.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/cli_harness.h"
#include "support/text_checks.h"

namespace flows {
namespace {

using namespace corvel;
namespace fs = std::filesystem;

// A home of its own, where commands run in-process one after the other.
struct Flows {
  // Passes env as it stands at the moment of the call, so a test switches the session of later
  // commands by editing env between runs.
  testing::CliOutcome run(const std::vector<std::string>& args,
                          const std::optional<std::string>& input = std::nullopt) {
    return testing::run_in_process(args, env, input);
  }

  fs::path perch_dir(const std::string& id) const { return home.path() / ".kry/corvelery" / id; }

  // Works only for a perch whose info.json exists and parses, because neither step is checked
  // before its result is used.
  PerchRecord record(const std::string& id) const {
    return record_from_json(*read_file(perch_dir(id) / "info.json", 4096)).value();
  }

  // Builds a perch without the setup command, which lets a test choose the pid, start time and
  // session that setup would fill in itself.
  void write_record(const std::string& id, const PerchRecord& record) {
    fs::create_directories(perch_dir(id) / "inbox");
    // Opening the stream is what creates the file; it stays empty, and the tests look only at
    // whether it exists.
    std::ofstream(perch_dir(id) / "ready").flush();
    std::ofstream(perch_dir(id) / "info.json", std::ios::binary) << record_to_json(record);
  }

  base::TempDir home;
  // Must stay below home: members are initialized in declaration order and this one reads
  // home.path().
  std::map<std::string, std::string> env = testing::home_env(home.path());
};

// Mixes send and deliver, deferred and ordinary messages, to show that one poll returns them all
// in the order sent, whichever command stored them.
RUNNER_TEST_F(Flows, poll_hands_out_everything_in_order_of_arrival) {
  run({"setup", "bird"});
  runner::expect_eq(run({"send", "bird", "a", "--deferred"}, "first\n").status, 0);
  runner::expect_eq(run({"deliver", "bird", "b"}, "second").status, 0);
  // The length 12 counts the NUL byte (5 + 1 + 5 + 1); without it the string would end after
  // "third".
  runner::expect_eq(run({"send", "bird", "a"}, std::string("third\0bytes\n", 12)).status, 0);
  const auto poll = run({"poll", "bird", "--once"});
  runner::expect_eq(poll.status, 0);
  // The deferred message leaves together with the ordinary ones and keeps its place in front.
  // "second" was sent without a line feed and gains one, so the next __REPLY_TO__ starts on its
  // own line.
  runner::expect_eq(poll.out, "__REPLY_TO__:a\nfirst\n__REPLY_TO__:b\nsecond\n__REPLY_TO__:a\n" +
                                  std::string("third\0bytes\n", 12));
  // Both folders must end up empty: a file left in either would mean that a message was not fully
  // handed out.
  RUNNER_EXPECT(fs::is_empty(perch_dir("bird") / "inbox"));
  RUNNER_EXPECT(fs::is_empty(perch_dir("bird") / "claimed"));
}

RUNNER_TEST_F(Flows, reply_answers_the_latest_message_waiting_or_handed_out) {
  run({"setup", "replier"});
  run({"setup", "target"});
  run({"deliver", "replier", "target"}, "original message\n");
  // The first name is the perch that receives the reply, the second the one that answers. The
  // original message is still unread in the replier's inbox here.
  const auto waiting = run({"reply", "target", "replier"}, "reply body\n");
  runner::expect_eq(waiting.status, 0);
  testing::expect_contains(waiting.err, "REPLIED:target");
  runner::expect_eq(run({"poll", "replier", "--once"}).out,
                    "__REPLY_TO__:target\noriginal message\n");
  // By now the poll has emptied the replier's inbox, so the message being answered has to be found
  // among those already handed out.
  const auto handed_out = run({"reply", "target", "replier"}, "again\n");
  testing::expect_contains(handed_out.err, "REPLIED:target");
  runner::expect_eq(run({"poll", "target", "--once"}).out,
                    "__REPLY_TO__:replier\nreply body\n__REPLY_TO__:replier\nagain\n");
  // Stopping the target makes the same reply fail with status 1, although the message it answers
  // is still known to the replier.
  run({"stop", "target"});
  const auto gone = run({"reply", "target", "replier"}, "lost?\n");
  runner::expect_eq(gone.status, 1);
  testing::expect_contains(gone.err, "NO_PERCH:target");
}

RUNNER_TEST_F(Flows, setup_records_the_caller_and_its_session) {
  env["CORVEL_SESSION_ID"] = "s-42";
  run({"setup", "bird"});
  run({"setup", "bird-w1", "--worker"});
  runner::expect_eq(record("bird").session_id, "s-42");
  runner::expect_eq(record("bird").state, "listener");
  // Commands run inside the test process, so the caller that setup records is the parent of the
  // test itself.
  runner::expect_eq(record("bird").pid, parent_pid());
  runner::expect_eq(record("bird-w1").state, "working");
  // Resolution through the session picks the listener, never the worker.
  run({"send", "bird-w1"}, "task\n");
  // No sender was named in the send, so "bird" was found through s-42, which bird and bird-w1
  // share.
  runner::expect_eq(run({"poll", "bird-w1", "--once"}).out, "__REPLY_TO__:bird\ntask\n");
  // Setting up again outside the session keeps the session.
  env.erase("CORVEL_SESSION_ID");
  run({"setup", "bird"});
  runner::expect_eq(record("bird").session_id, "s-42");
}

RUNNER_TEST_F(Flows, session_resume_offers_listeners_of_the_session_only) {
  // The values are, in order, corvel_id, pid, mode, started, session_id and state. The two copies
  // below each change only what sets them apart.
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
  // Empty input names no session, so the listeners of both sessions are offered, sorted by name
  // and not in the order written. The worker is left out here too.
  runner::expect_eq(run({"session-resume"}, "").out, "elsewhere\ntestbird\n");
  runner::expect_eq(run({"session-resume"}, R"({"session_id":"test-session","x":[{}]})").out,
                    "testbird\n");
  const auto none = run({"session-resume"}, R"({"session_id":"unknown"})");
  // A session without perches is an ordinary result: no output and status 0.
  runner::expect_eq(none.out, "");
  runner::expect_eq(none.status, 0);
  // A terminal is never read: the hook then covers every session.
  runner::expect_eq(testing::run_in_process({"session-resume"}, env, "garbage", true).out,
                    "elsewhere\ntestbird\n");
}

RUNNER_TEST_F(Flows, cleanup_stops_the_sessions_abandoned_perches_and_keeps_their_messages) {
  // The id of a process that has already ended, which marks a perch as abandoned.
  const auto dead = testing::ended_process_id();
  // Only "gone" meets both conditions for cleanup: session s and an ended process. "alive" has a
  // running process, and "other" belongs to session t.
  write_record("gone", {"gone", dead, "listen", "", "s", "listener"});
  write_record("alive", {"alive", current_pid(), "listen", "", "s", "listener"});
  write_record("other", {"other", dead, "listen", "", "t", "listener"});
  // Sent before the cleanup, while the perch still has its ready file, so there is a message that
  // the stop could lose.
  run({"send", "gone", "x"}, "unread\n");
  const auto cleanup = run({"cleanup-session"}, R"({"session_id":"s"})");
  runner::expect_eq(cleanup.status, 0);
  testing::expect_contains(cleanup.err, "STOPPED:gone");
  testing::expect_contains(cleanup.err, "CLEANED:1");
  RUNNER_EXPECT(!fs::exists(perch_dir("gone") / "ready"));
  RUNNER_EXPECT(fs::exists(perch_dir("alive") / "ready"));
  RUNNER_EXPECT(fs::exists(perch_dir("other") / "ready"));
  // Stopping takes away the ready file but leaves the inbox, which is why setting up the same name
  // again brings the message back.
  RUNNER_EXPECT(!fs::is_empty(perch_dir("gone") / "inbox"));
  run({"setup", "gone"});
  runner::expect_eq(run({"poll", "gone", "--once"}).out, "__REPLY_TO__:x\nunread\n");
  // Without a session on standard input nothing is stopped.
  runner::expect_eq(run({"cleanup-session"}, "").status, 0);
  RUNNER_EXPECT(fs::exists(perch_dir("other") / "ready"));
}

RUNNER_TEST_F(Flows, commune_reaches_the_other_perches_of_the_session) {
  env["CORVEL_SESSION_ID"] = "s";
  run({"setup", "a"});
  run({"setup", "b"});
  // The worker belongs to session s as well and counts as a recipient, unlike in session-resume,
  // which offers listeners only.
  run({"setup", "b-w1", "--worker"});
  env["CORVEL_SESSION_ID"] = "t";
  run({"setup", "c"});
  env["CORVEL_SESSION_ID"] = "s";
  const auto commune = run({"live", "commune", "a"}, "all hands\n");
  runner::expect_eq(commune.status, 0);
  // The line feed is part of the match, since "SENT:b" alone would also be found in "SENT:b-w1".
  testing::expect_contains(commune.err, "SENT:b\n");
  testing::expect_contains(commune.err, "SENT:b-w1\n");
  testing::expect_lacks(commune.err, "SENT:c");
  testing::expect_lacks(commune.err, "SENT:a");
  // Four perches exist, but "a" is the sender and "c" is in session t, which leaves b and b-w1.
  testing::expect_contains(commune.err, "COMMUNED:2");
  runner::expect_eq(run({"poll", "b", "--once"}).out, "__REPLY_TO__:a\nall hands\n");
}

RUNNER_TEST_F(Flows, psyche_download_shows_without_handing_out) {
  run({"setup", "me"});
  run({"send", "me", "friend", "--deferred"}, "later\n");
  const auto shown = run({"live", "psyche-download", "me"});
  runner::expect_eq(shown.status, 0);
  testing::expect_contains(shown.out, "corvel_id: me\n");
  testing::expect_contains(shown.out, "unread: 1\n");
  testing::expect_contains(shown.out, "from friend");
  testing::expect_contains(shown.out, "deferred");
  // The message was only shown, so it must still be waiting in the inbox for a later poll.
  RUNNER_EXPECT(!fs::is_empty(perch_dir("me") / "inbox"));
}

RUNNER_TEST_F(Flows, signoff_false_keeps_the_perch_and_true_stops_it) {
  run({"setup", "me"});
  const auto soft = run({"live", "signoff", "false", "me"});
  testing::expect_contains(soft.err, "SIGNED_OFF:me");
  RUNNER_EXPECT(fs::exists(perch_dir("me") / "ready"));
  // With the flag left out, signoff stops the perch just as "true" would.
  const auto hard = run({"live", "signoff", "me"});
  testing::expect_contains(hard.err, "STOPPED:me");
  RUNNER_EXPECT(!fs::exists(perch_dir("me") / "ready"));
  // The perch is already stopped, so a second signoff has nothing to stop and reports status 1.
  runner::expect_eq(run({"live", "signoff", "true", "me"}).status, 1);
}

RUNNER_TEST_F(Flows, reboot_renews_the_record_and_keeps_messages) {
  // The start time lies far in the past so that a renewed one is certain to differ from it.
  write_record("me", {"me", 1, "listen", "2000-01-01T00:00:00Z", "s", "listener"});
  run({"send", "me", "x"}, "kept\n");
  const auto reboot = run({"reboot", "me"});
  runner::expect_eq(reboot.status, 0);
  testing::expect_contains(reboot.err, "REBOOTED:me");
  runner::expect_ne(record("me").started, "2000-01-01T00:00:00Z");
  // Only the start time is renewed; the session survives, and so does the unread message polled
  // below.
  runner::expect_eq(record("me").session_id, "s");
  runner::expect_eq(run({"poll", "me", "--once"}).out, "__REPLY_TO__:x\nkept\n");
}

RUNNER_TEST_F(Flows, list_shows_each_perch_on_standard_output) {
  // Set up in reverse, so the expected output shows sorting by name and not by creation.
  run({"setup", "b"});
  run({"setup", "a"});
  run({"send", "a", "x"}, "1");
  const auto list = run({"list"});
  runner::expect_eq(list.out,
                    "a state=listener unread=1 poll=none session=-\n"
                    "b state=listener unread=0 poll=none session=-\n");
}

}  // namespace
}  // namespace flows

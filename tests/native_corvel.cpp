// The 22 tests of the corvel tool, by the part of its contract they test. Every test makes a
// home directory of its own, runs the tool against it as a child process and judges it by its
// exit code, by tokens on its output streams and by the files it leaves in the home. The first
// failed check ends a test; its home is deleted however the test ends. Failure reports name this
// file (tests/native_corvel.cpp) with the position of the failed check.
#include "test_bodies.h"

#include <runner/runner.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <subprocess/subprocess.h>

#include "support/background_tool.h"
#include "support/checks.h"
#include "support/isolated_home.h"
#include "support/line_collector.h"
#include "support/tool_command.h"
#include "support/utf8_text.h"

namespace native_corvel {

using namespace subprocess;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The waits of the tests with a background poll (the deferred-send test's 0.5 s + 1.5 s are
// the floor of a whole run, see tests/README.md): the time a poll is given to start listening
// before a message is sent to it; how long it must stay asleep after a deferred send; how soon
// a normal send must have woken it (and ended it, as it polls --once).
constexpr auto POLL_SETTLE_DELAY = 500ms;
constexpr auto DEFERRED_QUIET_WINDOW = 1500ms;
constexpr std::chrono::seconds WAKE_DEADLINE{2};

}  // namespace

// ---- Perch lifecycle ------------------------------------------------------------------------

void native_list_empty() {
  IsolatedHome home = make_home();
  ToolResult result =
      check_run(tool_command(home.path()).add_arg("list").run(), "failed to run corvel list");
  check_exit(result, 0, "list empty should exit 0");
  check_empty(result.out, "list empty stdout should be empty");
  std::string err = lossy_text(result.err);
  check_contains(err, "No corvels.", "list_empty stderr should contain 'No corvels.', got: ");
}

void native_setup() {
  IsolatedHome home = make_home();
  ToolResult result = check_run(tool_command(home.path()).add_arg("setup").add_arg("testid").run(),
                                "failed to run corvel setup testid");
  check_exit(result, 0, "setup should exit 0");
  std::string err = lossy_text(result.err);
  check_contains(err, "READY:testid", "setup stderr should contain 'READY:testid', got: ");
  SUITE_ASSERT(path_exists(home.path() / ".kry/corvelery/testid/ready"));
}

void native_stop_nonexistent() {
  IsolatedHome home = make_home();
  ToolResult result = check_run(tool_command(home.path()).add_arg("stop").add_arg("nosuchid").run(),
                                "failed to run corvel stop nosuchid");
  std::string err = lossy_text(result.err);
  check_contains(err, "STOPPED:nosuchid",
                 "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: ");
}

void native_stop_all() {
  IsolatedHome home = make_home();
  ToolResult result = check_run(tool_command(home.path()).add_arg("stop").add_arg("--all").run(),
                                "failed to run corvel stop --all");
  check_exit(result, 0, "stop --all should exit 0");
  std::string err = lossy_text(result.err);
  check_contains(err, "STOPPED:all", "stop_all stderr should contain 'STOPPED:all', got: ");
}

// ---- Session bookkeeping --------------------------------------------------------------------

namespace {

// Perch records as the tool writes them (corvel/README.md): the process number 999999 stands
// for a holder that has long gone and the start time is a fixed one; session-resume goes by
// the state, and a worker's ("working") keeps it out of the list.
constexpr std::string_view NORMAL_PERCH_RECORD =
    R"({"corvel_id":"testbird","pid":999999,"mode":"listen","started":"2026-01-01T00:00:00Z",)"
    R"("session_id":"test-session","state":"listener"})";
constexpr std::string_view WORKER_PERCH_RECORD =
    R"({"corvel_id":"testbird-w1","pid":999999,"mode":"listen","started":"2026-01-01T00:00:00Z",)"
    R"("session_id":"test-session","state":"working"})";

// A perch directory as the tool keeps it: an empty inbox, the ready marker and the record.
void write_perch(const fs::path& perch, std::string_view record, Where where = Where::current()) {
  create_dirs(perch / "inbox", where);
  write_or_fail(perch / "ready", "", where);
  write_or_fail(perch / "info.json", record, where);
}

}  // namespace

void native_cleanup_session_empty() {
  IsolatedHome home = make_home();
  ToolResult result = check_run(tool_command(home.path()).add_arg("cleanup-session").run(),
                                "failed to run corvel cleanup-session");
  check_exit(result, 0, "cleanup-session empty should exit 0");
}

void native_session_resume_empty() {
  IsolatedHome home = make_home();
  ToolResult result = check_run(tool_command(home.path()).add_arg("session-resume").run(),
                                "failed to run corvel session-resume");
  check_exit(result, 0, "session-resume empty should exit 0");
}

// ---- Direct delivery and reply --------------------------------------------------------------

void native_deliver() {
  IsolatedHome home = make_home();
  check_run(tool_command(home.path()).add_arg("setup").add_arg("recvr").run(),
            "setup recvr failed");
  ToolResult deliver = check_run(tool_command(home.path())
                                     .add_arg("deliver")
                                     .add_arg("recvr")
                                     .add_arg("senderid")
                                     .set_stdin("hello world\n")
                                     .run(),
                                 "deliver failed");
  check_exit(deliver, 0, "deliver should exit 0");
  std::string err = lossy_text(deliver.err);
  check_contains(err, "SENT:recvr", "deliver stderr should contain 'SENT:recvr', got: ");
  ignored_run(tool_command(home.path()).add_arg("stop").add_arg("recvr").run());
}

void native_deliver_no_target() {
  IsolatedHome home = make_home();
  ToolResult deliver = check_run(tool_command(home.path())
                                     .add_arg("deliver")
                                     .add_arg("nosuchid")
                                     .add_arg("fromid")
                                     .set_stdin("msg\n")
                                     .run(),
                                 "deliver_no_target failed");
  check_exit(deliver, 1, "deliver to nonexistent should exit 1");
  std::string err = lossy_text(deliver.err);
  check_contains(err, "NO_PERCH:nosuchid",
                 "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: ");
}

void native_reply() {
  IsolatedHome home = make_home();
  plain_run(tool_command(home.path()).add_arg("setup").add_arg("replier").run());
  plain_run(tool_command(home.path()).add_arg("setup").add_arg("target").run());
  plain_run(tool_command(home.path())
                .add_arg("deliver")
                .add_arg("replier")
                .add_arg("target")
                .set_stdin("original message\n")
                .run());
  ToolResult reply = check_run(tool_command(home.path())
                                   .add_arg("reply")
                                   .add_arg("target")
                                   .add_arg("replier")
                                   .set_stdin("reply body\n")
                                   .run(),
                               "reply failed");
  std::string err = lossy_text(reply.err);
  check_contains_either(
      err, "REPLIED:", "NO_MESSAGES:", "reply stderr should contain REPLIED or NO_MESSAGES, got: ");
  ignored_run(tool_command(home.path()).add_arg("stop").add_arg("replier").run());
  ignored_run(tool_command(home.path()).add_arg("stop").add_arg("target").run());
}

// ---- Session resume with perches written by hand --------------------------------------------

void native_session_resume_skip_worker() {
  IsolatedHome home = make_home();
  const fs::path corvelery = home.path() / ".kry/corvelery";
  create_dirs(corvelery, Where::current());
  write_perch(corvelery / "testbird", NORMAL_PERCH_RECORD);
  write_perch(corvelery / "testbird-w1", WORKER_PERCH_RECORD);
  ToolResult result =
      check_run(tool_command(home.path()).add_arg("session-resume").set_stdin("").run(),
                "failed to run corvel session-resume");
  std::string out = lossy_text(result.out);
  check_contains(out, "testbird", "session-resume should include normal perch 'testbird', got: ");
  check_lacks(out, "testbird-w1",
              "session-resume should NOT include worker perch 'testbird-w1', got: ");
}

// ---- Polling and spooled delivery -----------------------------------------------------------

void native_poll_and_deliver() {
  IsolatedHome home = make_home();
  BackgroundTool poll =
      start_background_tool(home, {"poll", "p2ptest", "--setup", "--once"}, "failed to spawn poll");
  std::this_thread::sleep_for(POLL_SETTLE_DELAY);
  ToolResult deliver = check_run(tool_command(home.path())
                                     .add_arg("deliver")
                                     .add_arg("p2ptest")
                                     .add_arg("sender")
                                     .set_stdin("hello via tcp\n")
                                     .run(),
                                 "deliver failed");
  std::string deliver_err = lossy_text(deliver.err);
  check_contains(deliver_err, "SENT:p2ptest", "deliver should confirm SENT:p2ptest, got: ");
  ToolResult polled = std::move(poll).wait_result("failed to wait for poll");
  std::string poll_out = lossy_text(polled.out);
  check_contains(poll_out, "hello via tcp", "poll should have received the message, got stdout: ");
}

// ---- Deferred send ---------------------------------------------------------------------------

void deferred_send_does_not_wake_idle_poll() {
  IsolatedHome home = make_home();
  BackgroundTool poll = start_background_tool(home, {"poll", "parent", "--setup", "--once"},
                                              "failed to spawn poll parent");
  auto text = std::make_shared<SharedText>();
  LineCollector collector = LineCollector::start(poll.take_stdout(), text);
  std::this_thread::sleep_for(POLL_SETTLE_DELAY);

  ToolResult deferred = check_run(tool_command(home.path())
                                      .add_arg("send")
                                      .add_arg("parent")
                                      .add_arg("notifier")
                                      .add_arg("--deferred")
                                      .set_stdin("DEFERRED_NOTICE\n")
                                      .run(),
                                  "corvel send --deferred failed");
  check_exit(deferred, 0,
             "corvel send --deferred should exit 0; stderr: " + lossy_text(deferred.err));
  std::this_thread::sleep_for(DEFERRED_QUIET_WINDOW);

  TryWaitResult early = poll.try_wait();
  if (auto* error = std::get_if<OsError>(&early)) {
    runner::fail("try_wait failed: " + error_display(*error));
  }
  if (auto* status = std::get_if<ExitStatus>(&early)) {
    std::string captured = text->snapshot();
    runner::fail("poll child exited early after deferred send (status: " + status_text(*status) +
                 "); stdout captured: " + captured);
  }
  check_lacks(text->snapshot(), "DEFERRED_NOTICE",
              "deferred send must not wake idle poll, but stdout contained DEFERRED_NOTICE: ");

  ToolResult normal = check_run(tool_command(home.path())
                                    .add_arg("send")
                                    .add_arg("parent")
                                    .add_arg("notifier")
                                    .set_stdin("REAL_MESSAGE\n")
                                    .run(),
                                "corvel send failed");
  check_exit(normal, 0, "corvel send (normal) should exit 0; stderr: " + lossy_text(normal.err));

  BoundedWait woken = wait_exit_within(poll, WAKE_DEADLINE);
  if (auto* error = std::get_if<OsError>(&woken)) {
    runner::fail("try_wait failed: " + error_display(*error));
  }
  if (auto* exited = std::get_if<ExitedUnsuccessfully>(&woken)) {
    runner::fail("poll should exit successfully; got: " + status_text(exited->status));
  }
  if (std::holds_alternative<DeadlinePassed>(woken)) {
    poll.kill_and_reap();
    runner::fail("normal send did not wake poll within " + std::to_string(WAKE_DEADLINE.count()) +
                 " s; captured stdout: " + text->snapshot());
  }
  collector.join();

  std::string captured = text->snapshot();
  check_contains(captured, "REAL_MESSAGE", "poll must deliver REAL_MESSAGE on normal send; got: ");
  check_contains(captured, "DEFERRED_NOTICE",
                 "on wake, poll should drain all messages incl. deferred; got: ");
}

void native_spool_fallback() {
  IsolatedHome home = make_home();
  check_run(tool_command(home.path()).add_arg("setup").add_arg("spooltest").run(),
            "setup spooltest failed");
  ToolResult deliver = check_run(tool_command(home.path())
                                     .add_arg("deliver")
                                     .add_arg("spooltest")
                                     .add_arg("sender2")
                                     .set_stdin("spooled message\n")
                                     .run(),
                                 "deliver to spooltest failed");
  check_bare_exit(deliver, 0);
  BackgroundTool poll = start_background_tool(home, {"poll", "spooltest", "--once"},
                                              "failed to spawn poll for spool test");
  ToolResult polled = std::move(poll).wait_result("failed to wait for poll spool");
  std::string out = lossy_text(polled.out);
  check_contains_either(out, "spooled message", "__REPLY_TO__:sender2",
                        "poll should have received the spooled message, got stdout: ");
}

// ---- Identity resolution --------------------------------------------------------------------

namespace {

struct RequiredToken {
  std::string_view token;
  std::string_view prefix;
};

// One command run for the caller's own perch without the session identity in its
// environment. Optional parts are checked only where given.
struct ResolutionCase {
  std::optional<std::string_view> perch = {};  // set up before the main run, stopped after it
  std::vector<std::string> args = {};
  std::optional<std::string_view> input = {};
  std::string_view run_failure = {};
  std::optional<std::string_view> exit_mismatch = {};  // the message when the code is not 1
  std::vector<RequiredToken> required = {};
  std::vector<std::string_view> forbidden = {};
  std::string_view forbidden_prefix = {};
};

void check_resolution_case(const ResolutionCase& c) {
  IsolatedHome home = make_home();
  if (c.perch) {
    check_run(tool_command(home.path()).add_arg("setup").add_arg(std::string(*c.perch)).run(),
              "setup failed");
  }
  ToolCommand main_run = tool_command(home.path());
  for (const std::string& arg : c.args) main_run.add_arg(arg);
  main_run.remove_env("CORVEL_SESSION_ID");
  if (c.input) main_run.set_stdin(*c.input);
  ToolResult result = check_run(main_run.run(), c.run_failure);
  if (c.exit_mismatch) check_exit(result, 1, *c.exit_mismatch);
  std::string err = lossy_text(result.err);
  for (const RequiredToken& required : c.required) {
    check_contains(err, required.token, required.prefix);
  }
  for (std::string_view forbidden : c.forbidden) check_lacks(err, forbidden, c.forbidden_prefix);
  if (c.perch) {
    ignored_run(tool_command(home.path()).add_arg("stop").add_arg(std::string(*c.perch)).run());
  }
}

constexpr std::string_view NO_PERCH = "Could not determine your perch";

}  // namespace

void native_deliver_without_from_arg_resolution_error() {
  check_resolution_case({
      .perch = "targetid",
      .args = {"deliver", "targetid"},
      .input = "test message\n",
      .run_failure = "deliver without from failed",
      .exit_mismatch = "deliver without from should exit 1 when resolution fails",
      .required = {{NO_PERCH, "deliver without from stderr should contain resolution error, got: "},
                   {"corvel send", "error should contain command hint, got: "}},
  });
}

void native_deliver_with_both_args_backward_compat() {
  IsolatedHome home = make_home();
  check_run(tool_command(home.path()).add_arg("setup").add_arg("recvbc").run(), "setup failed");
  ToolResult deliver = check_run(tool_command(home.path())
                                     .add_arg("deliver")
                                     .add_arg("recvbc")
                                     .add_arg("frombc")
                                     .set_stdin("compat test\n")
                                     .run(),
                                 "deliver with both args failed");
  check_exit(deliver, 0, "deliver with both args should exit 0");
  std::string err = lossy_text(deliver.err);
  check_contains(err, "SENT:recvbc", "deliver with both args should succeed, got: ");
  ignored_run(tool_command(home.path()).add_arg("stop").add_arg("recvbc").run());
}

void native_reply_without_my_id_resolution_error() {
  check_resolution_case({
      .args = {"reply", "sometarget"},
      .input = "reply body\n",
      .run_failure = "reply without my_id failed",
      .exit_mismatch = "reply without my_id should exit 1 when resolution fails",
      .required = {{NO_PERCH, "reply without my_id should show resolution error, got: "}},
  });
}

void native_send_without_from_resolution_error() {
  check_resolution_case({
      .args = {"send", "sometarget"},
      .input = "send body\n",
      .run_failure = "send without from failed",
      .exit_mismatch = "send without from should exit 1 when resolution fails",
      .required = {{NO_PERCH, "send without from should show resolution error, got: "}},
  });
}

void native_reboot_without_id_resolution_error() {
  check_resolution_case({
      .args = {"reboot"},
      .run_failure = "reboot without id failed",
      .exit_mismatch = "reboot without id should exit 1 when resolution fails",
      .required = {{NO_PERCH, "reboot without id should show resolution error, got: "}},
  });
}

void native_live_commune_without_self_id_resolution_error() {
  check_resolution_case({
      .args = {"live", "commune", "hello"},
      .input = "world",
      .run_failure = "commune without self_id failed",
      .forbidden = {"Usage:", "usage:"},
      .forbidden_prefix =
          "commune without self_id should not produce the argument parser's usage error, got: ",
  });
}

void native_live_commune_with_explicit_id() {
  check_resolution_case({
      .perch = "communer",
      .args = {"live", "commune", "communer"},
      .input = "my commune message",
      .run_failure = "commune with explicit id failed",
      .forbidden = {"Usage:"},
      .forbidden_prefix = "commune with explicit id should not produce usage error, got: ",
  });
}

void native_live_psyche_download_without_self_id_resolution_error() {
  check_resolution_case({
      .args = {"live", "psyche-download"},
      .run_failure = "psyche-download without self_id failed",
      .exit_mismatch = "psyche-download without self_id should exit 1 when resolution fails",
      .required = {{NO_PERCH,
                    "psyche-download without self_id should show resolution error, got: "}},
      .forbidden = {"Usage:"},
      .forbidden_prefix =
          "psyche-download without self_id should not show the argument parser's usage error, "
          "got: ",
  });
}

void native_live_signoff_with_true_as_first_arg() {
  check_resolution_case({
      .args = {"live", "signoff", "true"},
      .run_failure = "signoff true failed",
      .exit_mismatch = "signoff true should exit 1 when resolution fails",
      .required = {{NO_PERCH, "signoff true should attempt resolution and show error, got: "}},
      .forbidden = {"Usage:"},
      .forbidden_prefix = "signoff true should not show the argument parser's usage error, got: ",
  });
}

}  // namespace native_corvel

// The isolated mode (TESTRUN_ISOLATE=1): every test in a child process of the program, so that
// a crash fails only its own test. The crashes fixture runs as a child of these tests, and in
// turn starts its own children; the child's event stream and the verdict on a child are tested
// on their own.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/child_events.h"
#include "engine/child_outcome.h"
#include "support/golden.h"
#include "support/run_program.h"

namespace runner_test {
namespace {

using runner::ChildEnd;
using runner::ChildEventReader;
using runner::ChildResult;

#if defined(__SANITIZE_ADDRESS__)
constexpr const char* SANITIZER = "address";
#elif defined(__SANITIZE_THREAD__)
constexpr const char* SANITIZER = "thread";
#else
constexpr const char* SANITIZER = nullptr;
#endif

// MinGW-w64's msvcrt has no quick_exit, and the fixture no crash::quick_exit there.
constexpr bool HAS_QUICK_EXIT = !ON_WINDOWS;

constexpr const char* QUOTED_NAME = R"(quoting::say \"hi\" to "you" \)";

// The crashes fixture in the isolated mode, not itself a child of one.
ProgramResult run_isolated(std::vector<std::string> args, EnvChanges env = {}) {
  env.insert(env.begin(), {{"TESTRUN_ISOLATE", "1"}, {"TESTRUN_ISOLATED_CHILD", std::nullopt}});
  return run_fixture("crashes", std::move(args), env);
}

// The result word of each "test NAME ... RESULT" line of a pretty report.
std::map<std::string, std::string> result_lines(const std::string& out) {
  std::map<std::string, std::string> results;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    std::size_t dots = line.find(" ... ");
    if (line.starts_with("test ") && dots != std::string::npos) {
      results[line.substr(5, dots - 5)] = line.substr(dots + 5);
    }
    start = end + 1;
  }
  return results;
}

// How each crash test of the fixture ends, and a text its captured output holds ("" for none).
struct CrashCase {
  const char* name;
  std::string message;
  std::string output;
  std::string written_first = {};  // the line the test writes to std::cout before it ends
};

std::vector<CrashCase> crash_cases() {
  // The child's crash handler takes the invalid write before a sanitizer's does, as it does in
  // a run of its own.
  std::string segfault = ON_WINDOWS ? "terminated by exception 0xc0000005 (access violation)"
                                    : "terminated by signal 11 (SIGSEGV)";
  std::string segfault_output;
  // On Windows a child's abort() ends it with the fail-fast status of the current C runtime,
  // not the older runtime's exit code 3, which would read as an ordinary exit.
  std::string abort = ON_WINDOWS ? "terminated by exception 0xc0000409 (abort or fast fail)"
                                 : "terminated by signal 6 (SIGABRT)";
  std::string overflow = segfault;
  if (ON_WINDOWS) overflow = "terminated by exception 0xc00000fd (stack overflow)";
  std::string overflow_output = segfault_output;
  std::vector<CrashCase> cases = {
      {"crash::segfault", segfault, segfault_output},
      {"crash::stack_overflow", overflow, overflow_output},
      {"crash::abort", abort, "aborting on purpose\n"},
      {"crash::exit", "exited with code 3 before its result", ""},
      {"crash::thread_exception", abort, "escaped from a helper thread"}};
  if (HAS_QUICK_EXIT)
    cases.push_back({"crash::quick_exit", "exited with code 3 before its result", ""});
  // What the test wrote before its end reaches the parent in every case.
  for (CrashCase& c : cases) c.written_first = std::string(c.name) + " wrote this first\n";
  return cases;
}

TEST(Isolate, EachCrashFailsOnlyItsOwnTest) {
  ProgramResult result = run_isolated({"--test-threads", "2"});
  std::map<std::string, std::string> expected = {
      {"a_passes", "ok"},
      {"b_fails", "FAILED"},
      {"crash::abort", "FAILED"},
      {"crash::exit", "FAILED"},
      {"crash::segfault", "FAILED"},
      {"crash::stack_overflow", "FAILED"},
      {"crash::thread_exception", "FAILED"},
      {"hang::sleeps", "ignored, sleeps a minute"},
      {"ignored_passes", "ignored, passes when run"},
      {"lingers::background", "ignored, leaves a process behind"},
      {QUOTED_NAME, "ok"},
      {"z_passes", "ok"},
  };
  if (HAS_QUICK_EXIT) expected["crash::quick_exit"] = "FAILED";
  EXPECT_EQ(result_lines(result.out), expected) << result.out;
  std::string failed = HAS_QUICK_EXIT ? "7" : "6";
  EXPECT_NE(result.out.find("test result: FAILED. 3 passed; " + failed +
                            " failed; 3 ignored; 0 measured; 0 filtered out"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.exit_code, 101);
}

TEST(Isolate, SerialOutputMatchesExpected) {
  if (SANITIZER != nullptr && SANITIZER[0] == 'a') {
    GTEST_SKIP() << "the UndefinedBehaviorSanitizer beside the address sanitizer reports the "
                    "write through a null pointer in a line of its own";
  }
  ProgramResult result = run_isolated({"--test-threads", "1"});
  std::string expected_name =
      ON_WINDOWS ? "isolate_serial_windows.txt" : "isolate_serial_linux.txt";
  EXPECT_TRUE(matches_golden(mask_varying(result.out), expected_name));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 101);
}

// The testcase element of a JUnit report that starts with `marker`.
std::string junit_case(const std::string& xml, const std::string& marker) {
  std::size_t start = xml.find(marker);
  if (start == std::string::npos) return "";
  std::size_t tag_end = xml.find('>', start);
  if (tag_end == std::string::npos) return "";
  if (xml[tag_end - 1] == '/') return xml.substr(start, tag_end + 1 - start);  // no children
  return xml.substr(start, xml.find("</testcase>", tag_end) - start);
}

TEST(Isolate, CrashesSayHowTheChildEnded) {
  ProgramResult json = run_isolated({"-Z", "unstable-options", "--format", "json", "crash::"});
  ProgramResult junit = run_isolated({"-Z", "unstable-options", "--format", "junit", "crash::"});
  EXPECT_EQ(json.exit_code, 101);
  EXPECT_EQ(junit.exit_code, 101);
  for (const CrashCase& crash : crash_cases()) {
    SCOPED_TRACE(crash.name);
    ChildEventReader events(crash.name);
    events.feed(json.out);
    ASSERT_TRUE(events.result().has_value()) << json.out;
    EXPECT_EQ(events.result()->event, "failed");
    EXPECT_EQ(events.result()->message, crash.message);
    EXPECT_NE(events.result()->captured.find(crash.output), std::string::npos)
        << events.result()->captured;
    EXPECT_TRUE(events.result()->captured.starts_with(crash.written_first))
        << events.result()->captured;

    std::string short_name = std::string(crash.name).substr(std::string("crash::").size());
    std::string element =
        junit_case(junit.out, "<testcase classname=\"crash\" name=\"" + short_name + "\"");
    EXPECT_NE(element.find("<error message=\"" + crash.message + "\" type=\"crash\"/>"),
              std::string::npos)
        << junit.out;
  }
}

// An ignored test gets no child: its result carries no time, as a child's would.
TEST(Isolate, IgnoredTestGetsNoChild) {
  ProgramResult result = run_isolated(
      {"-Z", "unstable-options", "--report-time", "--test-threads", "1", "hang", "z_"});
  std::map<std::string, std::string> expected = {{"hang::sleeps", "ignored, sleeps a minute"},
                                                 {"z_passes", "ok <T>"}};
  EXPECT_EQ(result_lines(mask_varying(result.out)), expected) << result.out;
  EXPECT_EQ(result.exit_code, 0);
}

// The options that change how the child runs its test go with it: --include-ignored, and
// --ensure-time (with limits that every test exceeds).
TEST(Isolate, RunOptionsReachTheChild) {
  ProgramResult ignored = run_isolated({"--include-ignored", "ignored_passes"});
  std::map<std::string, std::string> ran = {{"ignored_passes", "ok"}};
  EXPECT_EQ(result_lines(ignored.out), ran) << ignored.out;
  EXPECT_EQ(ignored.exit_code, 0);

  ProgramResult timed = run_isolated({"-Z", "unstable-options", "--ensure-time", "a_passes"},
                                     {{"TESTRUN_TIME_UNIT", "0,0"}});
  std::map<std::string, std::string> too_slow = {{"a_passes", "FAILED (time limit exceeded) <T>"}};
  EXPECT_EQ(result_lines(mask_varying(timed.out)), too_slow) << timed.out;
  EXPECT_EQ(timed.exit_code, 101);
}

// A passing test's output comes back from its child for --show-output.
TEST(Isolate, PassingTestOutputShowsWithShowOutput) {
  ProgramResult result = run_isolated({"--show-output", "a_passes"});
  EXPECT_NE(result.out.find("successes:\n\n---- a_passes stdout ----\na_passes has passed\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.exit_code, 0);
}

TEST(Isolate, ExactFiltersSelectInTheParent) {
  ProgramResult two = run_isolated({"--exact", "crash::exit", "z_passes"});
  std::map<std::string, std::string> expected = {{"crash::exit", "FAILED"}, {"z_passes", "ok"}};
  EXPECT_EQ(result_lines(two.out), expected) << two.out;
  EXPECT_NE(two.out.find("running 2 tests"), std::string::npos) << two.out;
  EXPECT_EQ(two.exit_code, 101);

  ProgramResult none = run_isolated({"--exact", "crash"});
  EXPECT_NE(none.out.find("running 0 tests"), std::string::npos) << none.out;
  EXPECT_EQ(none.exit_code, 0);
}

// Quotes, backslashes before quotes and at the end, spaces: the child finds its test by this
// name, so it passes only when the name arrived unchanged.
TEST(Isolate, NameWithQuotesAndSpacesReachesTheChild) {
  ProgramResult result = run_isolated({"--exact", "--", QUOTED_NAME});
  std::map<std::string, std::string> expected = {{QUOTED_NAME, "ok"}};
  EXPECT_EQ(result_lines(result.out), expected) << result.out;
  EXPECT_EQ(result.exit_code, 0) << result.out;
}

// A test that leaves a process behind holding its output passes, as it did: once the test's
// process has ended, its output is waited for a short while only, and then what it left behind
// is ended, before that writes its late line.
TEST(Isolate, AProcessLeftBehindNeitherHoldsTheRunNorChangesTheResult) {
  for (bool capture : {true, false}) {
    SCOPED_TRACE(capture ? "captured" : "--nocapture");
    std::vector<std::string> args = {"--include-ignored", "--test-threads",      "1",
                                     "--exact",           "lingers::background", "a_passes"};
    if (!capture) args.emplace_back("--nocapture");
    ProgramResult result = run_isolated(args);
    std::map<std::string, std::string> expected = {{"a_passes", "ok"},
                                                   {"lingers::background", "ok"}};
    if (!capture) expected["a_passes"] = "a_passes has passed";  // its output starts the line
    EXPECT_EQ(result_lines(result.out), expected) << result.out;
    EXPECT_EQ(result.out.find("the process left behind still runs"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.exit_code, 0);
  }
}

// Without capture the child's output passes through: its standard error as it is, its standard
// output but for its events. The results are the same.
TEST(Isolate, WithoutCaptureTheChildOutputPassesThrough) {
  ProgramResult result =
      run_isolated({"--nocapture", "--test-threads", "1", "b_fails", "crash::abort"});
  // The crashing test's output reaches the run too, before the crash.
  std::map<std::string, std::string> expected = {{"b_fails", "b_fails is about to fail"},
                                                 {"crash::abort", "crash::abort wrote this first"}};
  EXPECT_EQ(result_lines(result.out), expected) << result.out;
  EXPECT_NE(result.out.find("note: " + crash_cases()[2].message), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("\"type\""), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("assertion `left == right` failed: arithmetic"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("aborting on purpose"), std::string::npos) << result.err;
  EXPECT_EQ(result.exit_code, 101);
}

// ---- the child's event stream

constexpr const char* OK_EVENT = "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"ok\" }\n";

struct StreamCase {
  const char* what;
  std::string out;
  std::string outside;               // what is not event text
  std::optional<std::string> event;  // the result event's "event", if found
  std::string captured;              // its "stdout"
  std::optional<std::string> message;
  std::optional<std::string> reason;
  std::optional<double> exec_time;
};

const StreamCase stream_cases[] = {
    {"the run's own events",
     "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1 }\n"
     "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"t\" }\n" +
         std::string(OK_EVENT) +
         "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 1, \"exec_time\": 0.5 }\n",
     "", "ok", "", std::nullopt, std::nullopt, std::nullopt},
    {"output without a line end ahead of the event", "printf text" + std::string(OK_EVENT),
     "printf text", "ok", "", std::nullopt, std::nullopt, std::nullopt},
    {"lines that are no events", "plain\n{ \"type\": broken }\n{ \"other\": 1 }\n",
     "plain\n{ \"type\": broken }\n{ \"other\": 1 }\n", std::nullopt, "", std::nullopt,
     std::nullopt, std::nullopt},
    {"another test's result", "{ \"type\": \"test\", \"name\": \"u\", \"event\": \"ok\" }\n", "",
     std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
    {"escapes in the output",
     R"({ "type": "test", "name": "t", "event": "failed", "stdout": "a\u0001\"\\\n\ud83d\ude00\ud800", "message": "m" })"
     "\n",
     "", "failed", "a\x01\"\\\n\xF0\x9F\x98\x80\xEF\xBF\xBD", "m", std::nullopt, std::nullopt},
    {"a time limit and a time",
     R"({ "type": "test", "name": "t", "event": "failed", "exec_time": 0.25, "reason": "time limit exceeded" })"
     "\n",
     "", "failed", "", std::nullopt, "time limit exceeded", 0.25},
    {"an unfinished last line", std::string(OK_EVENT) + "no line end", "no line end", "ok", "",
     std::nullopt, std::nullopt, std::nullopt},
};

void expect_reads(const StreamCase& c, std::size_t chunk) {
  ChildEventReader reader("t");
  std::string outside;
  for (std::size_t at = 0; at < c.out.size(); at += chunk) {
    outside += reader.feed(std::string_view(c.out).substr(at, chunk));
  }
  outside += reader.finish();
  EXPECT_EQ(outside, c.outside);
  ASSERT_EQ(reader.result().has_value(), c.event.has_value());
  if (!c.event) return;
  EXPECT_EQ(reader.result()->event, *c.event);
  EXPECT_EQ(reader.result()->captured, c.captured);
  EXPECT_EQ(reader.result()->message, c.message);
  EXPECT_EQ(reader.result()->reason, c.reason);
  EXPECT_EQ(reader.result()->exec_time, c.exec_time);
}

TEST(ChildEventReader, SeparatesTheResultEventFromOtherOutput) {
  for (const StreamCase& c : stream_cases) {
    SCOPED_TRACE(c.what);
    expect_reads(c, c.out.size() + 1);  // all at once
    expect_reads(c, 1);                 // a byte at a time
  }
}

// ---- the verdict on a child

ChildResult result_event(std::string event, std::string captured = "",
                         std::optional<std::string> message = std::nullopt) {
  return {std::move(event), std::move(captured), std::move(message), std::nullopt, std::nullopt};
}

subprocess::ExitStatus exited(int code) {
  return {code, 0};
}

struct VerdictCase {
  const char* what;
  ChildEnd end;
  runner::OutcomeKind kind;
  std::string message;
  std::string captured;
  std::string pass_out, pass_err;
};

std::vector<VerdictCase> verdict_cases() {
  using runner::OutcomeKind;
  std::vector<VerdictCase> cases = {
      {"a pass",
       {exited(0), result_event("ok", "said"), "stray", "err", {}},
       OutcomeKind::Ok,
       "",
       "said",
       "stray",
       "err"},
      {"a failure",
       {exited(101), result_event("failed", "said"), "stray", "err", {}},
       OutcomeKind::Failed,
       "",
       "saidstrayerr",
       "",
       ""},
      {"a failure with a message",
       {exited(101), result_event("failed", "", "m"), "", "", {}},
       OutcomeKind::FailedWithMessage,
       "m",
       "",
       "",
       ""},
      {"an exit before the result",
       {exited(3), std::nullopt, "out", "err", {}},
       OutcomeKind::Crashed,
       "exited with code 3 before its result",
       "outerr",
       "",
       ""},
      {"a pass, then a failing exit",
       {exited(23), result_event("ok", "said"), "", "leak", {}},
       OutcomeKind::Crashed,
       "exited with code 23 after its result",
       "saidleak",
       "",
       ""},
  };
  if (ON_WINDOWS) {
    cases.push_back({"an exception",
                     {exited(static_cast<int>(0xC0000005)), {}, "", "", {}},
                     OutcomeKind::Crashed,
                     "terminated by exception 0xc0000005 (access violation)",
                     "",
                     "",
                     ""});
    cases.push_back({"an unnamed exception",
                     {exited(static_cast<int>(0xC0001234)), {}, "", "", {}},
                     OutcomeKind::Crashed,
                     "terminated by exception 0xc0001234",
                     "",
                     "",
                     ""});
  } else {
    cases.push_back({"a signal",
                     {{std::nullopt, 11}, std::nullopt, "", "report", {}},
                     OutcomeKind::Crashed,
                     "terminated by signal 11 (SIGSEGV)",
                     "report",
                     "",
                     ""});
    cases.push_back({"a signal after the result",
                     {{std::nullopt, 6}, result_event("ok"), "", "", {}},
                     OutcomeKind::Crashed,
                     "terminated by signal 6 (SIGABRT) after its result",
                     "",
                     "",
                     ""});
  }
  return cases;
}

TEST(JudgeChild, TheResultEventOrTheExitStatusGivesTheOutcome) {
  for (const VerdictCase& c : verdict_cases()) {
    SCOPED_TRACE(c.what);
    runner::ChildVerdict verdict = runner::judge_child(c.end, false);
    EXPECT_EQ(verdict.run.outcome.kind, c.kind);
    EXPECT_EQ(verdict.run.outcome.message, c.message);
    EXPECT_EQ(verdict.run.captured, c.captured);
    EXPECT_EQ(verdict.pass_out, c.pass_out);
    EXPECT_EQ(verdict.pass_err, c.pass_err);
    EXPECT_FALSE(verdict.run.exec_time.has_value());
  }
}

// The time is the test's own when the child measured it, else the child's whole life.
TEST(JudgeChild, TimeComesFromTheChildWhenItHasOne) {
  using std::chrono::milliseconds;
  ChildResult timed = result_event("ok");
  timed.exec_time = 0.25;
  ChildEnd with_time{exited(0), timed, "", "", milliseconds(900)};
  EXPECT_EQ(runner::judge_child(with_time, true).run.exec_time, milliseconds(250));
  ChildEnd crashed{exited(3), std::nullopt, "", "", milliseconds(900)};
  EXPECT_EQ(runner::judge_child(crashed, true).run.exec_time, milliseconds(900));
}

}  // namespace
}  // namespace runner_test

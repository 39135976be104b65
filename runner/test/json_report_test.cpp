/*
 * Checks how test-run and listing events become JSON lines, one object per line ending in a
 * newline. The first tests call the json_* functions on hand-built values and compare whole
 * strings, so key order and spacing are part of what they fix. The next ones drive JsonReport
 * through run_start, test_start, result and run_finish, reading what it wrote from captured
 * standard output or from a string-backed stream. The last ones start a program through
 * run_reports and compare its output with golden files, feed it to Python's JSON parser, or read
 * back the log file it wrote.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "base/os_error.h"
#include "report/json_events.h"
#include "report/json_report.h"
#include "report/report_stream.h"
#include "runner/report.h"
#include "support/golden.h"
#include "support/run_program.h"

namespace runner {
namespace {

using std::chrono::nanoseconds;

// A raw string and the text json_escape must give for it, without surrounding quotes.
struct EscapeCase {
  std::string raw;
  std::string escaped;
};

TEST(JsonEscape, EscapesQuotesBackslashesAndControlBytesOnly) {
  const EscapeCase cases[] = {
      {"plain/text ~", "plain/text ~"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"a\\b", "a\\\\b"},
      {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
      {std::string("\0", 1), "\\u0000"},
      {"\x0b", "\\u000b"},
      {"\x1b[31m", "\\u001b[31m"},
      {"\x1f", "\\u001f"},
      {"\x7f", "\\u007f"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(json_escape(c.raw), c.escaped) << c.escaped;
}

// Sets just a name and a kind; tests that need source positions or an ignore mark add them to the
// returned entry.
TestEntry entry_named(const char* name) {
  TestEntry entry;
  entry.name = name;
  entry.test_kind = TestKind::integration;
  return entry;
}

// Leaves exec_time unset, which differs from a time of zero: on the console an unset time leaves
// the key out, while zero is written as 0. Tests that need a time or a message set it on the
// returned value.
CompletedTest completed(const char* name, OutcomeKind kind, std::string captured = "") {
  CompletedTest test;
  test.entry = entry_named(name);
  test.outcome.kind = kind;
  test.captured = std::move(captured);
  return test;
}

// The seed key appears when a seed is given. The largest 64-bit value must come out with all its
// digits, which a detour through a double would lose, since doubles hold integers exactly just up
// to 2^53. In these start and timeout lines the event comes before the name, the reverse of the
// result lines.
TEST(JsonEvents, SuiteAndTestStartLines) {
  EXPECT_EQ(json_suite_started(22, std::nullopt),
            "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 22 }\n");
  EXPECT_EQ(json_suite_started(3, 42),
            "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 3, "
            "\"shuffle_seed\": 42 }\n");
  EXPECT_EQ(json_suite_started(1, UINT64_MAX),
            "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1, "
            "\"shuffle_seed\": 18446744073709551615 }\n");
  EXPECT_EQ(json_test_started(entry_named("a\"b\\c")),
            "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"a\\\"b\\\\c\" }\n");
  EXPECT_EQ(json_test_timeout(entry_named("slow")),
            "{ \"type\": \"test\", \"event\": \"timeout\", \"name\": \"slow\" }\n");
}

// One json_result call: the finished test, whether a passing test's output is shown, and the exact
// line expected. The what text labels a failure.
struct ResultCase {
  const char* what;
  CompletedTest test;
  bool show_output;
  std::string line;
};

// Covers how outcome, captured output and time combine. Output of a passing test needs
// show_output, while a failing test's output is written even with it off, and empty output leaves
// the stdout key out. In the case with invalid UTF-8, the lone byte 0xff becomes U+FFFD (bytes ef
// bf bd), which keeps the line valid, while the well-formed two-byte character before it stays as
// it is.
std::vector<ResultCase> result_cases() {
  CompletedTest timed_ok = completed("t", OutcomeKind::Ok, "out\n");
  timed_ok.exec_time = nanoseconds(1'000'000'000);
  CompletedTest with_message = completed("t", OutcomeKind::FailedWithMessage, "x");
  with_message.outcome.message = "test did not panic as expected at a.cpp:1:2";
  CompletedTest ignored_msg = completed("t", OutcomeKind::Ignored);
  ignored_msg.entry.ignore = true;
  ignored_msg.entry.ignore_message = "not \"yet\"";
  CompletedTest ignored = completed("t", OutcomeKind::Ignored);
  ignored.entry.ignore = true;
  CompletedTest slow = completed("t", OutcomeKind::TimeLimitExceeded, "late\n");
  // 1'500'000'000 ns is written as 1.5 seconds. A time limit is reported as a failed event with a
  // fixed reason, placed after the output.
  slow.exec_time = nanoseconds(1'500'000'000);
  CompletedTest zero = completed("t", OutcomeKind::Ok);
  zero.exec_time = nanoseconds(0);
  return {
      {"ok hides output", completed("t", OutcomeKind::Ok, "printed\n"), false,
       "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"ok\" }\n"},
      {"ok shows output", completed("t", OutcomeKind::Ok, "printed\n"), true,
       "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"ok\", \"stdout\": \"printed\\n\" }\n"},
      {"ok timed", timed_ok, false,
       "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"ok\", \"exec_time\": 1 }\n"},
      {"ok zero time", zero, false,
       "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"ok\", \"exec_time\": 0 }\n"},
      {"failed carries output",
       completed("t", OutcomeKind::Failed, "tab\there \x1b[0m \xc3\xa9 \xff!"), false,
       "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"failed\", \"stdout\": "
       "\"tab\\there \\u001b[0m \xc3\xa9 \xef\xbf\xbd!\" }\n"},
      {"failed without output", completed("t", OutcomeKind::Failed), false,
       "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"failed\" }\n"},
      {"failed with message", with_message, false,
       "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"failed\", \"stdout\": \"x\", "
       "\"message\": \"test did not panic as expected at a.cpp:1:2\" }\n"},
      {"ignored with message", ignored_msg, false,
       "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"ignored\", \"message\": "
       "\"not \\\"yet\\\"\" }\n"},
      {"ignored", ignored, false,
       "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"ignored\" }\n"},
      {"time limit", slow, false,
       "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"failed\", \"exec_time\": 1.5, "
       "\"stdout\": \"late\\n\", \"reason\": \"time limit exceeded\" }\n"},
  };
}

// Leaves out the detail argument. The expected lines show that the default writes a time when
// there is one and omits the key otherwise, as console_timed does in the next test.
TEST(JsonEvents, TestEventPerOutcome) {
  for (const ResultCase& c : result_cases())
    EXPECT_EQ(json_result(c.test, c.show_output), c.line) << c.what;
}

// Like ResultCase, but varies the destination's detail instead of show_output, which stays false.
struct DetailCase {
  const char* what;
  CompletedTest test;
  ReportDetail detail;
  std::string line;
};

// The console writes a time only with time options; a file always does, and says which time
// limit a test exceeded.
TEST(JsonEvents, TimesAndMessagesByWhereTheEventGoes) {
  CompletedTest timed = completed("t", OutcomeKind::Ok);
  timed.exec_time = nanoseconds(250'000'000);
  CompletedTest untimed = completed("t", OutcomeKind::Ignored);
  CompletedTest timeout = completed("t", OutcomeKind::TimeLimitExceeded);
  timeout.exec_time = nanoseconds(300'000'000);
  // Set so that the two time-out cases differ: the console line leaves this text out and keeps
  // just the reason, and the file line adds it as a message after the reason.
  timeout.outcome.message = "ended after its timeout of 300 ms";
  // These prefixes stop before the closing brace so that a case can append its own keys. For the
  // test without a time, the file case appends an exec_time of 0 where the console case appends
  // nothing.
  const std::string ok = "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"ok\"";
  const std::string ignored = "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"ignored\"";
  const std::string failed = "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"failed\"";
  const DetailCase cases[] = {
      {"console", timed, ReportDetail::console, ok + " }\n"},
      {"console timed", timed, ReportDetail::console_timed, ok + ", \"exec_time\": 0.25 }\n"},
      {"console timed, no time", untimed, ReportDetail::console_timed, ignored + " }\n"},
      {"file", timed, ReportDetail::file, ok + ", \"exec_time\": 0.25 }\n"},
      {"file, no time", untimed, ReportDetail::file, ignored + ", \"exec_time\": 0 }\n"},
      {"console time-out", timeout, ReportDetail::console_timed,
       failed + ", \"exec_time\": 0.3, \"reason\": \"time limit exceeded\" }\n"},
      {"file time-out", timeout, ReportDetail::file,
       failed + ", \"exec_time\": 0.3, \"reason\": \"time limit exceeded\", \"message\": "
                "\"ended after its timeout of 300 ms\" }\n"},
  };
  for (const DetailCase& c : cases)
    EXPECT_EQ(json_result(c.test, false, c.detail), c.line) << c.what;
}

// The deviation is the third summary value minus the second: 1500.25 - 1000 = 500.25. The
// throughput key is missing until mb_per_second is set, and it is then written under the name
// mib_per_second.
TEST(JsonEvents, BenchEventWithAndWithoutThroughput) {
  CompletedTest bench = completed("b", OutcomeKind::Benchmarked);
  bench.outcome.bench = BenchSummary{1234.5, 1000, 1500.25, 0, 9000};
  EXPECT_EQ(
      json_result(bench, false),
      "{ \"type\": \"bench\", \"name\": \"b\", \"median\": 1234.5, \"deviation\": 500.25 }\n");
  bench.outcome.bench.mb_per_second = 812;
  EXPECT_EQ(json_result(bench, false),
            "{ \"type\": \"bench\", \"name\": \"b\", \"median\": 1234.5, \"deviation\": 500.25, "
            "\"mib_per_second\": 812 }\n");
}

TEST(JsonEvents, SuiteResultLine) {
  RunState state;
  state.passed = 22;
  EXPECT_EQ(json_suite_finished(state),
            "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 22, \"failed\": 0, "
            "\"ignored\": 0, \"measured\": 0, \"filtered_out\": 0 }\n");
  // Starts again from an empty state so that the 22 passes above don't carry over. Different
  // counts from 1 to 5 would expose two swapped fields, and a non-zero failed count turns the
  // suite event to failed. The time of 84'210'000 ns is 0.08421 seconds.
  state = RunState{};
  state.passed = 1;
  state.failed = 2;
  state.ignored = 3;
  state.measured = 4;
  state.filtered_out = 5;
  state.exec_time = nanoseconds(84'210'000);
  EXPECT_EQ(json_suite_finished(state),
            "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 2, "
            "\"ignored\": 3, \"measured\": 4, \"filtered_out\": 5, \"exec_time\": 0.08421 }\n");
}

// A discovered line writes ignore_message even when it is empty, unlike a result line, which drops
// the message key. The kind passed in becomes the type, and the backslash in the path is doubled
// by escaping. In the closing line the total is tests plus benchmarks, 22 + 1 = 23; the ignored
// count is not added to it.
TEST(JsonEvents, ListingLines) {
  EXPECT_EQ(json_discovery(), "{ \"type\": \"suite\", \"event\": \"discovery\" }\n");
  TestEntry entry = entry_named("native_setup");
  entry.source_path = "tests\\native_corvel.cpp";
  entry.start_line = 10;
  entry.start_col = 1;
  entry.end_line = 20;
  entry.end_col = 2;
  EXPECT_EQ(json_discovered(entry, "test"),
            "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"native_setup\", "
            "\"ignore\": false, \"ignore_message\": \"\", \"source_path\": "
            "\"tests\\\\native_corvel.cpp\", \"start_line\": 10, \"start_col\": 1, "
            "\"end_line\": 20, \"end_col\": 2 }\n");
  entry.ignore = true;
  entry.ignore_message = "slow";
  EXPECT_EQ(json_discovered(entry, "benchmark"),
            "{ \"type\": \"benchmark\", \"event\": \"discovered\", \"name\": \"native_setup\", "
            "\"ignore\": true, \"ignore_message\": \"slow\", \"source_path\": "
            "\"tests\\\\native_corvel.cpp\", \"start_line\": 10, \"start_col\": 1, "
            "\"end_line\": 20, \"end_col\": 2 }\n");
  EXPECT_EQ(json_discovery_completed(22, 1, 3),
            "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 22, \"benchmarks\": 1, "
            "\"total\": 23, \"ignored\": 3 }\n");
}

// The newline inside the captured output must be written as an escape, or it would split the event
// over two lines. The verdict comes from run_finish: false with one failure, true once the failed
// count is back to zero.
TEST(JsonReport, WritesEachEventAsOneLineAndTellsTheVerdict) {
  JsonReport report(stdout_stream(), false);
  RunState state;
  testing::internal::CaptureStdout();
  report.run_start(1, std::nullopt);
  report.test_start(entry_named("t"));
  report.result(completed("t", OutcomeKind::Failed, "a\nb"));
  state.failed = 1;
  // Kept in a variable and checked after the capture ends, so that a failed expectation's message
  // isn't swallowed into the captured text.
  bool verdict = report.run_finish(state);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(verdict);
  EXPECT_EQ(out,
            "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1 }\n"
            "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"t\" }\n"
            "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"failed\", \"stdout\": "
            "\"a\\nb\" }\n"
            "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 0, \"failed\": 1, "
            "\"ignored\": 0, \"measured\": 0, \"filtered_out\": 0 }\n");
  state.failed = 0;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(report.run_finish(state));
  testing::internal::GetCapturedStdout();
}

// Keeps what a report writes.
class JsonFileStream : public ReportStream {
 public:
  // Holds a reference, so the string must outlive the stream and the report that owns it. The test
  // below declares the string first, which makes it the last to be destroyed.
  explicit JsonFileStream(std::string& written) : written_(written) {}
  void write(std::string_view bytes) override { written_ += bytes; }
  void finish() override {}
  // Makes the report treat this as a file, so events get file detail; without it the ignored test
  // below would have no exec_time key.
  bool is_file() const override { return true; }

 private:
  std::string& written_;
};

// A test that ended with the run has no time of its own: a file gives it the time since it
// started (a millisecond at least here); a test ignored without running gets zero.
TEST(JsonReport, AFileTimesATestThatEndedWithTheRun) {
  std::string written;
  JsonReport report(std::make_unique<JsonFileStream>(written), false);
  report.run_start(2, std::nullopt);
  CompletedTest ignored = completed("i", OutcomeKind::Ignored);
  report.test_start(ignored.entry);
  report.result(ignored);
  CompletedTest ended = completed("e", OutcomeKind::Crashed);
  ended.outcome.message = "terminated";
  report.test_start(ended.entry);
  // Sits between test_start and result so that the measured time has a known lower bound.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  report.result(ended);
  EXPECT_NE(written.find("\"name\": \"i\", \"event\": \"ignored\", \"exec_time\": 0 }\n"),
            std::string::npos)
      << written;
  // Accepts a fraction such as 0.00112 or a value from 1 up, but not a bare 0, so an ended test
  // that was given zero like the ignored one fails to match. A crashed outcome is written as a
  // failed event.
  static const std::regex ended_line(
      "\\{ \"type\": \"test\", \"name\": \"e\", \"event\": \"failed\", \"exec_time\": "
      "(0\\.[0-9]+|[1-9][0-9.]*), \"message\": \"terminated\" \\}\n");
  std::smatch match;
  // Must stop the test on a mismatch, because the next line converts the matched group and
  // std::stod throws on an empty string.
  ASSERT_TRUE(std::regex_search(written, match, ended_line)) << written;
  EXPECT_GE(std::stod(match[1]), 0.001) << written;
}

// Standard output's events carry times only with the run's time options.
TEST(JsonReport, TheConsoleShowsTimesOnlyWithTimeOptions) {
  CompletedTest timed = completed("t", OutcomeKind::Ok);
  timed.exec_time = nanoseconds(1'000'000'000);
  // A new report for each setting, because the choice is made in the constructor. The same timed
  // test goes through both, so the exec_time key is the sole difference between the two lines.
  for (bool show_times : {false, true}) {
    JsonReport report(stdout_stream(), false, show_times);
    testing::internal::CaptureStdout();
    report.result(timed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("{ \"type\": \"test\", \"name\": \"t\", \"event\": \"ok\"") +
                  (show_times ? ", \"exec_time\": 1" : "") + " }\n");
  }
}

}  // namespace
}  // namespace runner

// ---- A run and a listing through the engine, checked by a real JSON parser ----

namespace runner {
namespace {

namespace fs = std::filesystem;
using runner_test::ProgramResult;
using runner_test::ProgramSpec;

using runner_test::run_reports;

// The file's bytes; the file is closed before it is removed, as Windows requires.
std::string read_and_remove(const fs::path& path) {
  // Binary mode keeps line endings as written. If the file can't be opened the result is an empty
  // string, and the caller's comparison then fails.
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::remove(path);
  return text;
}

// Parses every line with python's json module and checks the decoded values that escaping
// must preserve; prints "valid N" for N events.
constexpr const char* PARSE_EVENTS = R"(
import json, sys
data = sys.stdin.buffer.read()
assert data.endswith(b"\n"), "the last event ends its line"
events = [json.loads(line) for line in data.split(b"\n")[:-1]]
assert all(isinstance(event, dict) for event in events)
if events[0]["event"] == "started":
    assert events[0] == {"type": "suite", "event": "started", "test_count": 6}, events[0]
    failed = [e for e in events if e.get("event") == "failed" and "stdout" in e]
    assert failed[0]["name"] == 'mr_fails "quoted" \\ name', failed[0]["name"]
    assert failed[0]["stdout"].startswith(
        "tab\there \x1b[1mbold\x1b[0m caf\u00e9 bad\ufffd\ufffd end\na]]>b\n<?xml x?>\n\nlast\n")
    ignored = [e for e in events if e.get("event") == "ignored" and "message" in e]
    assert ignored[0]["message"] == 'waits for "later" & <more>'
    assert isinstance(events[-1]["exec_time"], (int, float))
print("valid", len(events))
)";

// Sends the output to the script's standard input and checks both its exit code and its count. A
// failed assertion in Python exits non-zero, and its traceback on standard error is shown with the
// failure. The script expects a final newline and drops the empty piece after it when splitting. A
// listing starts with a discovery event, so the checks on a run's decoded values are skipped for
// it.
void expect_parsed(const std::string& output, int events) {
  ProgramSpec spec{{runner_test::find_tool("python3"), "-c", PARSE_EVENTS}, {}, output};
  ProgramResult parsed = run_program(spec);
  EXPECT_EQ(parsed.exit_code, 0) << parsed.err;
  EXPECT_EQ(parsed.out, "valid " + std::to_string(events) + "\n");
}

// Exit code 101 is expected because the program run has failing tests. Varying text is masked
// before the comparison, and each setting has its own golden file.
TEST(JsonRun, EventsOfARunMatch) {
  for (bool show : {false, true}) {
    ProgramResult result = run_reports(show ? std::vector<std::string>{"json", "show_output"}
                                            : std::vector<std::string>{"json"});
    EXPECT_EQ(result.exit_code, 101) << result.err;
    EXPECT_TRUE(runner_test::matches_golden(
        runner_test::mask_varying(result.out),
        show ? "mr_reports_json_show_output.txt" : "mr_reports_json.txt"));
  }
}

TEST(HostPython, EventsOfRunsAndListingsParse) {
  // A run gives 14 events: suite start, a start and a result for each of the 6 tests, and suite
  // end, so 1 + 12 + 1. A listing gives 8: discovery, 6 tests, completion. Adding a test to the
  // program changes these counts and the test_count in the script.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"json"}, 14}, {{"json", "show_output"}, 14}, {{"json", "time"}, 14}, {{"list"}, 8}};
  for (const auto& [args, events] : cases) {
    // Labels a failure with the last argument, since the first is the same for three of the cases.
    SCOPED_TRACE(args.back());
    expect_parsed(run_reports(args).out, events);
  }
}

// Compares with the same golden file as the plain json run above, so both ways of starting the run
// must give the same events once masked.
TEST(JsonRun, RunnerChoosesTheJsonReportForTheJsonFormat) {
  ProgramResult result = run_reports({"engine", "json"});
  EXPECT_EQ(result.exit_code, 101) << result.err;
  EXPECT_TRUE(
      runner_test::matches_golden(runner_test::mask_varying(result.out), "mr_reports_json.txt"));
}

TEST(JsonRun, TimedRunWritesShortestDurationsAndTheLogFile) {
  fs::path log = fs::temp_directory_path() / ("mr_json_" + runner_test::unique_tag() + ".log");
  ProgramResult result = run_reports({"json", "time", "logfile=" + log.string()});
  EXPECT_EQ(result.exit_code, 101) << result.err;
  // Every timed event carries a plain decimal: no exponent, no trailing zeros.
  static const std::regex duration("\"exec_time\": (0|[1-9][0-9]*)(\\.[0-9]*[1-9])?[ ,]");
  std::size_t timed =
      std::distance(std::sregex_iterator(result.out.begin(), result.out.end(), duration), {});
  EXPECT_EQ(timed, 5u) << result.out;  // four run tests and the suite
  std::string text = read_and_remove(log);
  // Log times have exactly three decimals, unlike the JSON ones. They are replaced by a fixed mark
  // so that the rest of the file can be compared exactly; the ignored tests' lines carry none.
  static const std::regex annotation(" <[0-9]+\\.[0-9]{3}s>\n");
  // Names are written raw here, with no JSON escaping of quotes or backslashes. The should-fail
  // message includes a source position, so moving that test within mr_reports.cpp changes this
  // text, in the next test as well.
  EXPECT_EQ(std::regex_replace(text, annotation, " <T>\n"),
            "ok mr_passes_printing <T>\n"
            "failed mr_fails \"quoted\" \\ name <T>\n"
            "ignored: waits for \"later\" & <more> mr_ignored_with_message\n"
            "ignored mr_ignored_plain\n"
            "failed: test did not panic as expected at runner/test/programs/mr_reports.cpp:50:4 "
            "mr_should_fail <T>\n"
            "ok mr::unit::inner <T>\n");
}

// Uses the junit format to show that the log's layout doesn't follow the report format: the lines
// are those of the test above without the time marks.
TEST(JsonRun, LogFileWithoutTimes) {
  fs::path log = fs::temp_directory_path() / ("mr_plain_" + runner_test::unique_tag() + ".log");
  ProgramResult result = run_reports({"junit", "logfile=" + log.string()});
  EXPECT_EQ(result.exit_code, 101) << result.err;
  std::string text = read_and_remove(log);
  EXPECT_EQ(text,
            "ok mr_passes_printing\n"
            "failed mr_fails \"quoted\" \\ name\n"
            "ignored: waits for \"later\" & <more> mr_ignored_with_message\n"
            "ignored mr_ignored_plain\n"
            "failed: test did not panic as expected at runner/test/programs/mr_reports.cpp:50:4 "
            "mr_should_fail\n"
            "ok mr::unit::inner\n");
}

// The parent directory doesn't exist, so creating the file fails with ENOENT. Empty standard
// output shows that the log is opened before the suite's started event is written. The error text
// comes from errno_display because its wording can differ between systems.
TEST(JsonRun, UncreatableLogFileStopsTheRunBeforeAnyOutput) {
  ProgramResult result = run_reports({"json", "logfile=/nonexistent-mr-dir/run.log"});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "error: io error when listing tests: " + base::errno_display(ENOENT) + "\n");
}

// A listing runs no tests, so the exit code is 0 although some of these tests would fail. The log
// also changes form here: a plain "test" and the name per line, with no outcome and no ignore
// message.
TEST(JsonListing, ListingThroughTheRunnerMatches) {
  fs::path log = fs::temp_directory_path() / ("mr_list_" + runner_test::unique_tag() + ".log");
  ProgramResult result = run_reports({"list", "logfile=" + log.string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(runner_test::matches_golden(result.out, "mr_reports_json_listing.txt"));
  std::string text = read_and_remove(log);
  EXPECT_EQ(text,
            "test mr_passes_printing\ntest mr_fails \"quoted\" \\ name\n"
            "test mr_ignored_with_message\ntest mr_ignored_plain\ntest mr_should_fail\n"
            "test mr::unit::inner\n");
}

}  // namespace
}  // namespace runner

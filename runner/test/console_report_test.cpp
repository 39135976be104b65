// The console formats' colours and time annotation, through a terminal that records calls.
#include <gtest/gtest.h>

#include "engine/runner_options.h"
#include "report/pretty_report.h"
#include "report/terse_report.h"
#include "runner/report.h"

namespace runner {
namespace {

using std::chrono::milliseconds;

// Records writes as they are, colours as <N>…</>.
class RecordingTerminal : public ColorTerminal {
 public:
  // The log belongs to the test and must outlive the terminal: the report takes ownership of the
  // terminal, and the test reads what was written through its own string.
  explicit RecordingTerminal(std::string& log) : log_(log) {}
  void write(std::string_view bytes) override { log_ += bytes; }
  void flush() override {}
  // Reports success for any number, so the tests see the colour the report asked for, whatever a
  // real terminal would support.
  bool set_color(int color) override {
    log_ += "<" + std::to_string(color) + ">";
    return true;
  }
  void reset_color() override { log_ += "</>"; }

 private:
  std::string& log_;
};

// The default kind matters to the timed tests, since it selects the thresholds of 500 ms and 1 s.
TestEntry entry(const char* name, TestKind kind = TestKind::integration) {
  TestEntry e;
  e.name = name;
  e.test_kind = kind;
  return e;
}

// Without a time the result line carries no annotation, even in a report that was given
// TimeOptions. The outcome's other fields and the last field stay empty.
CompletedTest completed(TestEntry e, OutcomeKind kind,
                        std::optional<std::chrono::nanoseconds> time = std::nullopt) {
  return CompletedTest{0, e, {kind, {}, {}}, time, {}};
}

std::string pretty_line(const CompletedTest& test, bool use_color) {
  std::string log;
  // The true after the output makes the report write the name together with the result, so
  // result() alone yields a whole line. Each call has a fresh report and log, so no state passes
  // from one case to the next.
  PrettyReport report(ReportOutput(std::make_unique<RecordingTerminal>(log), use_color), true,
                      TimeOptions{}, false);
  report.result(test);
  return log;
}

TEST(PrettyReport, OutcomeWordsAndColours) {
  TestEntry ignored_with_message = entry("i");
  ignored_with_message.ignore = true;
  ignored_with_message.ignore_message = "slow";
  EXPECT_EQ(pretty_line(completed(entry("a"), OutcomeKind::Ok), true), "test a ... <2>ok</>\n");
  EXPECT_EQ(pretty_line(completed(entry("a"), OutcomeKind::FailedWithMessage), true),
            "test a ... <1>FAILED</>\n");
  EXPECT_EQ(pretty_line(completed(ignored_with_message, OutcomeKind::Ignored), true),
            "test i ... <3>ignored, slow</>\n");
  EXPECT_EQ(pretty_line(completed(entry("a"), OutcomeKind::TimeLimitExceeded), false),
            "test a ... FAILED (time limit exceeded)\n");
}

// Below the first threshold the time is plain, from the first it gets colour 3 and from the second
// colour 1. Integration tests change at 500 ms and 1 s, unit tests at 50 ms and 100 ms, and the
// unknown kind reaches colour 3 at 60 s. The space before a coloured time lies inside the colour,
// which is why it follows <3> or <1> in the texts.
TEST(PrettyReport, TimeAnnotationColourFollowsTheKindsThresholdsIncludingEquality) {
  struct Case {
    TestKind kind;
    std::chrono::nanoseconds time;
    const char* text;
  };
  const Case cases[] = {
      {TestKind::integration, milliseconds(499), "test t ... <2>ok</> <0.499s>\n"},
      {TestKind::integration, milliseconds(500), "test t ... <2>ok</><3> <0.500s></>\n"},
      {TestKind::integration, milliseconds(1000), "test t ... <2>ok</><1> <1.000s></>\n"},
      {TestKind::unit, milliseconds(50), "test t ... <2>ok</><3> <0.050s></>\n"},
      {TestKind::unit, milliseconds(100), "test t ... <2>ok</><1> <0.100s></>\n"},
      {TestKind::unknown, std::chrono::seconds(59), "test t ... <2>ok</> <59.000s>\n"},
      {TestKind::unknown, std::chrono::seconds(60), "test t ... <2>ok</><3> <60.000s></>\n"},
      // Rounded as %.3f does.
      {TestKind::integration, std::chrono::nanoseconds(532100000),
       "test t ... <2>ok</><3> <0.532s></>\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pretty_line(completed(entry("t", c.kind), OutcomeKind::Ok, c.time), true), c.text);
  }
  // Without colour the annotation is plain whatever the duration.
  EXPECT_EQ(pretty_line(completed(entry("t"), OutcomeKind::Ok, milliseconds(1500)), false),
            "test t ... ok <1.500s>\n");
}

TEST(PrettyReport, SingleThreadLineIsBegunAtStartAndFinishedAtResult) {
  std::string log;
  PrettyReport report(ReportOutput(std::make_unique<RecordingTerminal>(log), false), false,
                      std::nullopt, false);
  // With false in place of pretty_line's true, the name goes out before the test runs, and
  // result() must then add the outcome without naming the test again.
  report.test_start(entry("a"));
  EXPECT_EQ(log, "test a ... ");
  report.result(completed(entry("a"), OutcomeKind::Ok));
  EXPECT_EQ(log, "test a ... ok\n");
}

TEST(PrettyReport, FailedTestWithoutOutputHasHeadersOnly) {
  std::string log;
  PrettyReport report(ReportOutput(std::make_unique<RecordingTerminal>(log), false), true,
                      std::nullopt, false);
  RunState state;
  state.failed = 2;
  state.passed = 1;
  state.filtered_out = 20;
  // Given out of alphabetical order on purpose: the closing list is sorted, so native_reply comes
  // before native_setup. The empty output of native_setup gives it no block of its own, but it is
  // still listed as failed.
  state.failures = {{entry("native_setup"), ""}, {entry("native_reply"), "x\n"}};
  EXPECT_FALSE(report.run_finish(state));
  EXPECT_EQ(log,
            "\nfailures:\n\n---- native_reply stdout ----\nx\n\n\nfailures:\n    native_reply\n"
            "    native_setup\n\ntest result: FAILED. 1 passed; 2 failed; 0 ignored; 0 measured; "
            "20 filtered out\n\n");
}

TEST(TerseReport, TimeFailuresCountButAreNotListed) {
  std::string log;
  TerseReport report(ReportOutput(std::make_unique<RecordingTerminal>(log), true), true, false);
  report.run_start(2, std::nullopt);
  report.result(completed(entry("a"), OutcomeKind::Ok));
  // The line of a failure names its test and has to start on a fresh line, so the row of dots is
  // ended first with the count so far, 1/2.
  report.result(completed(entry("b"), OutcomeKind::TimeLimitExceeded));
  RunState state;
  state.passed = 1;
  state.failed = 1;
  // The test is in time_failures and not in failures, so both failure headings appear with nothing
  // under them, while failed = 1 still makes the run fail.
  state.time_failures = {{entry("b"), ""}};
  EXPECT_FALSE(report.run_finish(state));
  EXPECT_EQ(log,
            "\nrunning 2 tests\n<2>.</> 1/2\nb --- <1>FAILED</>\n\nfailures:\n\nfailures:\n\n"
            "test result: <1>FAILED</>. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered "
            "out\n\n");
}

TEST(TerseReport, SingleIgnoredTestShowsItsMessage) {
  std::string log;
  TerseReport report(ReportOutput(std::make_unique<RecordingTerminal>(log), false), false, false);
  TestEntry e = entry("only");
  e.ignore = true;
  e.ignore_message = "not on this machine";
  report.run_start(1, std::nullopt);
  report.result(completed(e, OutcomeKind::Ignored));
  RunState state;
  // The message after the summary belongs to a run of a single test, so total is set here along
  // with the ignored count and the entry in ignores. An ignored test does not fail the run, hence
  // the true from run_finish.
  state.total = 1;
  state.ignored = 1;
  state.ignores = {{e, ""}};
  EXPECT_TRUE(report.run_finish(state));
  EXPECT_EQ(log,
            "\nrunning 1 test\ni\ntest result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 0 "
            "filtered out\n\ntest: only, ignore_message: not on this machine\n\n");
}

}  // namespace
}  // namespace runner

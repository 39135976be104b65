// The HTML run report: its text escapes, the page made from a run's events (read back as a
// tree of elements, which also proves it well-formed), and pages written by runs of fixture
// programs, which under Wine are the Windows build's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/utf8.h"
#include "report/html_page.h"
#include "report/html_report.h"
#include "report/html_text.h"
#include "report/report_stream.h"
#include "runner/report.h"
#include "support/html_page_reader.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

// ---- The text escapes ----

namespace runner {
namespace {

// Both escape tests use this: the raw bytes given, and the exact bytes expected back.
struct TextCase {
  std::string input;
  std::string written;
};

// Besides markup, control characters such as ESC, each invalid byte, and the noncharacters U+FFFE
// and U+FFFF become U+FFFD, while tab, line feed, carriage return and DEL stay. The single quote
// is left alone, so an escaped text fits only attributes in double quotes.
TEST(HtmlText, EscapesMarkupAndWhatNeitherHtmlNorXmlCarries) {
  const TextCase cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a & \"b\" 'c'", "a &amp; &quot;b&quot; 'c'"},
      {"tab\tline\ncr\r", "tab\tline\ncr\r"},
      {"\x1b[1m\x7f", "\xef\xbf\xbd[1m\x7f"},
      {"caf\xc3\xa9 \xff\xfe", "caf\xc3\xa9 \xef\xbf\xbd\xef\xbf\xbd"},
      {"\xef\xbf\xbe\xef\xbf\xbf\xef\xbf\xbd", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xe2\x80\xa8", "\xe2\x80\xa8"},
      {"", ""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(html_escape(c.input), c.written) << c.input;
}

TEST(HtmlText, ScriptJsonCannotEndItsElementAndReadsBack) {
  const TextCase cases[] = {
      {"</script><b>", "\"\\u003c/script\\u003e\\u003cb\\u003e\""},
      {"a&b \"q\" \\", "\"a\\u0026b \\\"q\\\" \\\\\""},
      {"line\nsep\xe2\x80\xa8para\xe2\x80\xa9", "\"line\\u000asep\\u2028para\\u2029\""},
      {"bad\xff \xef\xbf\xbe", "\"bad\xef\xbf\xbd \\ufffe\""},
      {"]]>", "\"]]\\u003e\""},
  };
  for (const TextCase& c : cases) {
    std::string json = script_json_string(c.input);
    EXPECT_EQ(json, c.written) << c.input;
    std::optional<base::JsonValue> read = base::parse_json(json);
    // An ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(read) << json;
    // Compared with the lossy form of the input, since an invalid byte cannot come back: it was
    // already replaced by U+FFFD.
    EXPECT_EQ(read->text, base::lossy_utf8(c.input)) << json;
  }
}

struct DurationCase {
  long long nanoseconds;
  const char* text;
};

// The unit is chosen with rounding in mind: 999'400 ns is 999 µs, but 999'600 ns would round to
// 1000 µs and so moves up to 1.00 ms. Seconds differ: 59.99 s stays "60.0 s", and minutes begin at
// a full 60 s. 185.4 s is 3 min and 5.4 s, shown as 5. A negative duration counts as zero.
TEST(HtmlText, DurationsInTheLargestUnitWithThreeDigits) {
  const DurationCase cases[] = {
      {0, "0 ns"},
      {999, "999 ns"},
      {1'000, "1.00 \xc2\xb5s"},
      {12'345, "12.3 \xc2\xb5s"},
      {999'400, "999 \xc2\xb5s"},
      {999'600, "1.00 ms"},
      {1'500'000, "1.50 ms"},
      {2'250'000'000, "2.25 s"},
      {59'990'000'000, "60.0 s"},
      {60'000'000'000, "1 min 0 s"},
      {185'400'000'000, "3 min 5 s"},
      {-5, "0 ns"},
  };
  for (const DurationCase& c : cases)
    EXPECT_EQ(human_duration(std::chrono::nanoseconds(c.nanoseconds)), c.text) << c.nanoseconds;
}

}  // namespace
}  // namespace runner

// ---- The page made from a run's events ----

namespace runner {
namespace {

using runner_test::html_page_reader::Bar;
using runner_test::html_page_reader::EXTERNAL_REFERENCES;
using runner_test::html_page_reader::Page;
using runner_test::html_page_reader::read_page;
using runner_test::html_page_reader::timeline_fault;

// A report stream in memory: what was written, and the ending a snapshot would add.
struct Written {
  std::string text;
  // Empty until the report calls complete_with; calling it gives the text that would turn what is
  // written so far into a whole page.
  std::function<std::string()> ending;
  bool finished = false;
};

// The report owns its stream, so the test could not look into it later. The stream therefore keeps
// its bytes in a Written that it shares with the fixture.
class MemoryStream : public ReportStream {
 public:
  explicit MemoryStream(std::shared_ptr<Written> written) : written_(std::move(written)) {}
  void write(std::string_view bytes) override { written_->text += bytes; }
  void finish() override { written_->finished = true; }
  void complete_with(std::function<std::string()> ending) override {
    // Stored and not called, so that a test decides at which moment the snapshot is taken.
    written_->ending = std::move(ending);
  }

 private:
  std::shared_ptr<Written> written_;
};

// Drives an HTML report with events, naming tests by their names.
class HtmlEvents : public testing::Test {
 protected:
  // Has to come before the other events, as report_ is null until then.
  void start_run(std::size_t threads, std::size_t count) {
    report_ = make_html_report(std::make_unique<MemoryStream>(written_), threads);
    report_->run_start(count, std::nullopt);
  }
  void start(const std::string& name) { report_->test_start(entry(name)); }
  // The captured output comes before the message, so a call with a message alone must pass "" for
  // the output. The duration is the one the runner would have measured, not the time between the
  // two events of the test.
  void end(const std::string& name, OutcomeKind kind, long long milliseconds = 1,
           std::string captured = "", std::string message = "") {
    CompletedTest done;
    done.entry = entry(name);
    done.outcome.kind = kind;
    done.outcome.message = std::move(message);
    done.exec_time = std::chrono::milliseconds(milliseconds);
    done.captured = std::move(captured);
    report_->result(done);
  }
  // The page the report's file would hold now.
  Page snapshot() {
    EXPECT_TRUE(written_->ending) << "no snapshot set up";
    // EXPECT_TRUE does not stop the function, and calling an empty std::function throws, hence the
    // second check. The ending is added to a copy, so written_->text stays as the report left it.
    return read_page(written_->text + (written_->ending ? written_->ending() : ""));
  }
  // Returns the report's own verdict on the run, true for success, after checking that the report
  // has finished its stream.
  bool finish(RunState state) {
    bool verdict = report_->run_finish(state);
    EXPECT_TRUE(written_->finished);
    return verdict;
  }
  Page page() const { return read_page(written_->text); }

  TestEntry entry(const std::string& name) {
    TestEntry entry;
    // The entry holds a bare pointer to the name. Elements of a std::set do not move when others
    // are added, so the pointer stays valid for the fixture's life, and a name used again gives
    // the same pointer.
    entry.name = names_.insert(name).first->c_str();
    return entry;
  }

  std::shared_ptr<Written> written_ = std::make_shared<Written>();
  std::unique_ptr<Report> report_;
  std::set<std::string> names_;
};

// Leaves not_run empty; a test of an abnormal end adds those entries itself.
RunState counted(std::size_t total, std::size_t passed, std::size_t failed, std::size_t ignored) {
  RunState state;
  state.total = total;
  state.passed = passed;
  state.failed = failed;
  state.ignored = ignored;
  return state;
}

// a, b and c take lanes 0, 1 and 2. When b ends, d gets lane 1; when a ends, e gets lane 0. Then c
// and d end, which frees lanes 2 and 1 while e still holds 0, so f must get 1: the lowest free
// lane, not the one freed first.
TEST_F(HtmlEvents, EachTestTakesTheLowestLaneFreeAtItsStart) {
  start_run(3, 6);
  start("a");
  start("b");
  start("c");
  end("b", OutcomeKind::Ok);
  start("d");
  end("a", OutcomeKind::Ok);
  start("e");
  end("c", OutcomeKind::Ok);
  end("d", OutcomeKind::Ok);
  start("f");
  end("e", OutcomeKind::Ignored);
  end("f", OutcomeKind::Ok);
  EXPECT_TRUE(finish(counted(6, 5, 0, 1)));
  Page page = this->page();
  EXPECT_EQ(page.lanes, 3u);
  const std::map<std::string, std::size_t> lanes = {{"a", 0}, {"b", 1}, {"c", 2},
                                                    {"d", 1}, {"e", 0}, {"f", 1}};
  // With the sizes equal, a name that is missing shows up as a wrong or repeated one below; at()
  // throws for a name not in the map.
  ASSERT_EQ(page.bars.size(), lanes.size());
  for (const Bar& bar : page.bars) EXPECT_EQ(bar.lane, lanes.at(bar.name)) << bar.name;
  EXPECT_EQ(timeline_fault(page), "");
  EXPECT_EQ(page.verdict(), "ok");
  EXPECT_EQ(page.count("passed"), 5);
  EXPECT_EQ(page.count("ignored"), 1);
  EXPECT_EQ(page.count("failed"), 0);
  // A run without failures has no failures section at all, not an empty one.
  EXPECT_EQ(page.root.by_id("failures"), nullptr);
}

TEST_F(HtmlEvents, ASerialRunHasOneLane) {
  start_run(1, 2);
  for (const char* name : {"a", "b"}) {
    start(name);
    end(name, OutcomeKind::Ok);
  }
  finish(counted(2, 2, 0, 0));
  Page page = this->page();
  EXPECT_EQ(page.lanes, 1u);
  // Test b reuses lane 0, since a has ended before b starts.
  for (const Bar& bar : page.bars) EXPECT_EQ(bar.lane, 0u);
  EXPECT_EQ(timeline_fault(page), "");
}

// One failure has a message but no output, the other has markup in both. Each must appear as plain
// text, with an index that ties its timeline bar to its entry.
TEST_F(HtmlEvents, FailuresShowTheirOutputAsTextAndLinkFromTheTimeline) {
  start_run(2, 3);
  start("quiet_failure");
  start("loud_failure");
  end("quiet_failure", OutcomeKind::Crashed, 2, "", "terminated by signal 11 (SIGSEGV)");
  // The "&amp;" in the output has to read back as those five characters. Were the ampersand left
  // unescaped, the reader would see a lone "&".
  end("loud_failure", OutcomeKind::FailedWithMessage, 3,
      "<script>alert(1)</script>\n&amp; \xff</pre>", "wanted <b>");
  start("passes");
  end("passes", OutcomeKind::Ok, 1, "never shown");
  EXPECT_FALSE(finish(counted(3, 1, 2, 0)));
  Page page = this->page();
  EXPECT_EQ(page.verdict(), "failed");
  ASSERT_NE(page.root.by_id("failures"), nullptr);
  // In the order the tests started.
  EXPECT_EQ(page.names_in("failures"), (std::vector<std::string>{"quiet_failure", "loud_failure"}));
  // Entries are numbered from 0 in the order of the failures section, so the second one is
  // "failure-1".
  const auto* loud = page.root.by_id("failure-1");
  ASSERT_NE(loud, nullptr);
  ASSERT_EQ(loud->by_name("pre").size(), 1u);
  EXPECT_EQ(loud->by_name("pre").front()->all_text(),
            "<script>alert(1)</script>\n&amp; \xef\xbf\xbd</pre>");
  EXPECT_NE(loud->all_text().find("wanted <b>"), std::string::npos);
  const auto* quiet = page.root.by_id("failure-0");
  ASSERT_NE(quiet, nullptr);
  EXPECT_NE(quiet->all_text().find("terminated by signal 11 (SIGSEGV)"), std::string::npos);
  // Stands in for the output block when nothing was captured.
  EXPECT_NE(quiet->all_text().find("It printed nothing."), std::string::npos);
  // Only the page's own two scripts.
  EXPECT_EQ(page.root.by_name("script").size(), 2u);
  // The output of a passing test stays out of the page.
  EXPECT_EQ(page.root.all_text().find("never shown"), std::string::npos);
  // The same numbers as in the ids "failure-0" and "failure-1"; a bar of a passing test has none.
  EXPECT_EQ(page.bar("quiet_failure")->failure, std::optional<std::size_t>(0));
  EXPECT_EQ(page.bar("loud_failure")->failure, std::optional<std::size_t>(1));
  EXPECT_EQ(page.bar("passes")->failure, std::nullopt);
  EXPECT_EQ(page.bar("quiet_failure")->state, "crashed");
  EXPECT_EQ(page.bar("loud_failure")->state, "failed");
}

// The 12 ms test is ignored, which leaves eleven candidates from 1 to 11 ms. The list stops at
// ten, so t1 drops out.
TEST_F(HtmlEvents, TheSlowestTestsByMeasuredDurationTenAtMost) {
  start_run(2, 12);
  // Measured durations 1..12 ms in a shuffled order; the ignored one never ranks.
  const int durations[] = {5, 12, 1, 9, 3, 11, 7, 2, 10, 4, 8, 6};
  for (int ms : durations) {
    std::string name = "t" + std::to_string(ms);
    start(name);
    end(name, ms == 12 ? OutcomeKind::Ignored : OutcomeKind::Ok, ms);
  }
  finish(counted(12, 11, 0, 1));
  Page read = page();
  EXPECT_EQ(read.names_in("slowest"), (std::vector<std::string>{"t11", "t10", "t9", "t8", "t7",
                                                                "t6", "t5", "t4", "t3", "t2"}));
  const Bar* slowest = read.bar("t11");
  ASSERT_NE(slowest, nullptr);
  // Bars give their time in microseconds: 11 ms is 11'000.
  EXPECT_EQ(slowest->took, 11'000);
}

// Of five tests one has failed, one is running and three have not started, and the counts must say
// so. The text written so far is still empty, so the ending alone has to make up the whole page.
TEST_F(HtmlEvents, ASnapshotIsACompletePageWithTheTestsRunning) {
  start_run(2, 5);
  start("first");
  start("second");
  end("first", OutcomeKind::Failed, 1, "why it failed\n");
  Page page = snapshot();
  EXPECT_EQ(page.verdict(), "unfinished");
  EXPECT_EQ(page.names_in("running"), std::vector<std::string>{"second"});
  EXPECT_EQ(page.names_in("failures"), std::vector<std::string>{"first"});
  EXPECT_EQ(page.count("failed"), 1);
  EXPECT_EQ(page.count("running"), 1);
  EXPECT_EQ(page.count("not-run"), 3);
  ASSERT_NE(page.bar("second"), nullptr);
  EXPECT_EQ(page.bar("second")->state, "running");
  EXPECT_EQ(timeline_fault(page), "");
  // Nothing is written to the file itself before the end.
  EXPECT_EQ(written_->text, "");
}

// The report cannot know the names of tests that never started from its events; they reach it in
// the state's not_run.
TEST_F(HtmlEvents, AnAbnormalEndListsTheTestsThatNeverRan) {
  start_run(1, 4);
  start("a_passes");
  end("a_passes", OutcomeKind::Ok);
  start("b_crashes");
  // As the crash watch reports the test it ended in.
  end("b_crashes", OutcomeKind::Crashed, 0, "wrote this first\n", "terminated by signal 6");
  // Four in total, one passed and one failed; the other two are the entries added next.
  RunState state = counted(4, 1, 1, 0);
  for (const char* name : {"c_waits", "d_waits"}) state.not_run.push_back(entry(name));
  EXPECT_FALSE(finish(state));
  Page page = this->page();
  EXPECT_EQ(page.verdict(), "failed");
  EXPECT_EQ(page.names_in("not-run"), (std::vector<std::string>{"c_waits", "d_waits"}));
  EXPECT_EQ(page.count("not-run"), 2);
  EXPECT_EQ(page.names_in("failures"), std::vector<std::string>{"b_crashes"});
  // Only tests that started get a bar.
  EXPECT_EQ(page.bar_names(), (std::set<std::string>{"a_passes", "b_crashes"}));
}

// Here not_run is left empty and still_going gets a start but no result, so the report has to find
// it from its own events.
TEST_F(HtmlEvents, ATestLeftRunningWhenTheRunStopsIsMarked) {
  start_run(2, 3);
  start("fails_fast");
  start("still_going");
  end("fails_fast", OutcomeKind::Failed);
  RunState state = counted(3, 0, 1, 0);
  EXPECT_FALSE(finish(state));
  Page page = this->page();
  EXPECT_EQ(page.names_in("running"), std::vector<std::string>{"still_going"});
  EXPECT_NE(page.root.by_id("running")->all_text().find("Still running when the run ended"),
            std::string::npos);
  EXPECT_EQ(page.bar("still_going")->state, "running");
  EXPECT_EQ(timeline_fault(page), "");
}

// The name holds markup, both kinds of quotes, U+2028 and an invalid byte. It is written both in
// the HTML and in the script's data, and each place needs its own escaping.
TEST_F(HtmlEvents, NamesAreTextEverywhere) {
  const std::string name = "q::</script><b>\"x\" & 'y'</b>\xe2\x80\xa8\xff";
  // What a reader gets back: everything unchanged except the invalid byte, now U+FFFD.
  const std::string read = "q::</script><b>\"x\" & 'y'</b>\xe2\x80\xa8\xef\xbf\xbd";
  start_run(1, 1);
  start(name);
  end(name, OutcomeKind::Failed);
  finish(counted(1, 0, 1, 0));
  Page page = this->page();
  EXPECT_EQ(page.bar_names(), std::set<std::string>{read});
  EXPECT_EQ(page.names_in("failures"), std::vector<std::string>{read});
  EXPECT_EQ(page.names_in("slowest"), std::vector<std::string>{read});
  // A "</script>" taken as markup would end the data early, and a "<b>" would show up as an
  // element in one of the sections below.
  EXPECT_EQ(page.root.by_name("script").size(), 2u);
  for (const char* section : {"failures", "timeline", "slowest"})
    EXPECT_EQ(page.root.by_id(section)->by_name("b").size(), 0u) << section;
}

// Keeps at most eight tests running, as many as the run has threads: from the eighth start on,
// each start is followed by the end of the test begun seven earlier.
TEST_F(HtmlEvents, AThousandTestsAllReachTheTimeline) {
  start_run(8, 1000);
  std::set<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    std::string name = "many::case_" + std::to_string(i);
    names.insert(name);
    start(name);
    if (i >= 7) {
      std::string earlier = "many::case_" + std::to_string(i - 7);
      // Every fiftieth test fails, from case_0 to case_950, which makes the 20 failures counted
      // below.
      end(earlier, (i - 7) % 50 == 0 ? OutcomeKind::Failed : OutcomeKind::Ok, 1, "output\n");
    }
  }
  // The loop has ended the tests up to case_992. None of the last seven is a multiple of 50, so
  // all of them pass.
  for (int i = 993; i < 1000; ++i) end("many::case_" + std::to_string(i), OutcomeKind::Ok);
  finish(counted(1000, 980, 20, 0));
  const std::string& text = written_->text;
  Page page = read_page(text);
  EXPECT_EQ(page.bar_names(), names);
  EXPECT_EQ(timeline_fault(page), "");
  EXPECT_EQ(page.names_in("failures").size(), 20u);
  // The page must work on its own, with nothing loaded from elsewhere.
  for (const char* reference : EXTERNAL_REFERENCES)
    EXPECT_EQ(text.find(reference), std::string::npos) << reference;
}

}  // namespace
}  // namespace runner

// ---- Pages written by runs of fixture programs ----

namespace runner_test {
namespace {

using html_page_reader::EXTERNAL_REFERENCES;
using html_page_reader::Page;
using html_page_reader::read_page;
using html_page_reader::timeline_fault;

// Runs a fixture program as a child process that writes its page into the test's scratch
// directory, then reads the file back.
class HtmlRun : public ScratchDirTest {
 protected:
  ProgramResult run(const std::string& program, std::vector<std::string> args) {
    return run_fixture(program, std::move(args), {{"TESTRUN_HTML_FILE", path("run.html")}});
  }
  // Lists the whole directory, so that a temporary file left beside the page would show.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    return names;
  }
};

// The nine tests that a run without filters reports, with the two ignored ones among them. The
// quoting name must match the page's text exactly.
const std::set<std::string> FIXTURE_TESTS_RUN = {
    "a_passes",
    "b_prints_and_passes",
    "c_fails_with_markup",
    "d_ignored",
    "quoting::</script><b>\"bold\" & 'so'</b>\xe2\x80\xa8",
    "sleeps::10_ms",
    "sleeps::20_ms",
    "sleeps::30_ms",
    "x_ends_unseen"};

TEST_F(HtmlRun, APageOfAParallelRunShowsEveryTestOnce) {
  ProgramResult result = run("html_report", {"--test-threads", "4"});
  // 101 is the exit code of a run with failures. Any other code means that the run went
  // differently, and the page would not be worth reading.
  ASSERT_EQ(result.exit_code, 101) << result.out << result.err;
  std::string text = read_file(path("run.html"));
  Page page = read_page(text);
  EXPECT_EQ(page.verdict(), "failed");
  EXPECT_EQ(page.count("passed"), 6);
  EXPECT_EQ(page.count("failed"), 1);
  EXPECT_EQ(page.count("ignored"), 2);
  EXPECT_EQ(page.count("not-run"), 0);
  EXPECT_EQ(page.lanes, 4u);
  // bar_names gives a set, which would hide a test drawn twice, so the number of bars is compared
  // as well.
  EXPECT_EQ(page.bars.size(), FIXTURE_TESTS_RUN.size());
  EXPECT_EQ(page.bar_names(), FIXTURE_TESTS_RUN);
  EXPECT_EQ(timeline_fault(page), "");
  EXPECT_NE(page.root.all_text().find("4 threads"), std::string::npos);

  ASSERT_EQ(page.names_in("failures"), std::vector<std::string>{"c_fails_with_markup"});
  auto output = page.root.by_id("failure-0")->by_name("pre");
  ASSERT_EQ(output.size(), 1u);
  std::string printed = output.front()->all_text();
  EXPECT_NE(printed.find("<script>alert(1)</script>\n"), std::string::npos) << printed;
  // Two invalid bytes and an ESC were printed; each is replaced on its own, and the text around
  // them is kept.
  EXPECT_NE(printed.find("bad \xef\xbf\xbd\xef\xbf\xbd bytes & \xef\xbf\xbd[1mbold"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("separated\xe2\x80\xa8line ]]> </pre>\n"), std::string::npos) << printed;
  EXPECT_NE(page.root.by_id("failure-0")->all_text().find("expected <b>&amp;</b>"),
            std::string::npos);
  EXPECT_EQ(page.root.by_name("script").size(), 2u);
  for (const char* reference : EXTERNAL_REFERENCES)
    EXPECT_EQ(text.find(reference), std::string::npos) << reference;
  EXPECT_EQ(files(), std::set<std::string>{"run.html"}) << "no temporary file is left";
}

// With one thread the order is fixed: a_passes ends, the crash comes second and z_passes never
// starts. The page must still be finished, with the verdict "failed" and not "unfinished".
TEST_F(HtmlRun, AnAbnormalEndLeavesACompletePage) {
  ProgramResult result =
      run("crashes", {"--exact", "a_passes", "crash::segfault", "z_passes", "--test-threads", "1"});
  ASSERT_EQ(result.exit_code, 101) << result.out << result.err;
  Page page = read_page(read_file(path("run.html")));
  EXPECT_EQ(page.verdict(), "failed");
  EXPECT_EQ(page.names_in("failures"), std::vector<std::string>{"crash::segfault"});
  EXPECT_EQ(page.names_in("not-run"), std::vector<std::string>{"z_passes"});
  EXPECT_EQ(page.bar_names(), (std::set<std::string>{"a_passes", "crash::segfault"}));
  const auto* failure = page.root.by_id("failure-0");
  ASSERT_NE(failure, nullptr);
  // What the test printed before it crashed has to reach the page too.
  EXPECT_NE(failure->all_text().find("crash::segfault wrote this first"), std::string::npos)
      << failure->all_text();
  ASSERT_EQ(failure->find_all([](const auto& node) { return node.attribute("class") == "message"; })
                .size(),
            1u)
      << "the runner's words on how it ended";
}

// A process ended where nothing can run on its way out: the file holds the last snapshot, a
// complete page naming the test it ended in.
TEST_F(HtmlRun, AProcessEndedWithoutWarningLeavesAWellFormedSnapshot) {
  // x_ends_unseen is ignored by default, so it needs --include-ignored to run. On one thread it
  // comes last, when the results of the other two are already known.
  ProgramResult result =
      run("html_report", {"--include-ignored", "--exact", "a_passes", "c_fails_with_markup",
                          "x_ends_unseen", "--test-threads", "1"});
  // Not the 101 of a run that reports its failures: the process ended before the runner could
  // finish.
  ASSERT_EQ(result.exit_code, 7) << result.out << result.err;
  Page page = read_page(read_file(path("run.html")));
  // Tells such a page from that of a crash the runner could still report, whose verdict is
  // "failed".
  EXPECT_EQ(page.verdict(), "unfinished");
  EXPECT_EQ(page.names_in("running"), std::vector<std::string>{"x_ends_unseen"});
  EXPECT_EQ(page.names_in("failures"), std::vector<std::string>{"c_fails_with_markup"});
  EXPECT_EQ(page.count("passed"), 1);
  EXPECT_EQ(page.bar_names(),
            (std::set<std::string>{"a_passes", "c_fails_with_markup", "x_ends_unseen"}));
  EXPECT_EQ(files(), std::set<std::string>{"run.html"}) << "no temporary file is left";
}

// xmllint, an XML reader of its own, runs on the build machine only.
class HostXmllintHtmlRun : public HtmlRun {};

// A second opinion on well-formedness, independent of the page reader used by the other tests. The
// run's own result needs no check, as xmllint fails when the page is missing.
TEST_F(HostXmllintHtmlRun, ThePageReadsAsXml) {
  run("html_report", {"--test-threads", "2"});
  ProgramResult verdict =
      run_program({{find_tool("xmllint"), "--noout", "--nonet", path("run.html")}, {}, ""});
  EXPECT_EQ(verdict.exit_code, 0) << verdict.err;
}

}  // namespace
}  // namespace runner_test

/*
 * Checks how test results become a JUnit XML document, from the smallest piece outwards: the
 * escaping of text, the split into class and name, one test's element, the summary of a failure,
 * then whole reports. The tests of elements build results by hand and compare exact strings, so a
 * change of one byte in the output fails them. The report tests call run_start, test_start, result
 * and run_finish in that order and read what reached standard output or a stream kept in memory.
 * The last tests take the output of runs made by run_reports, compare it with golden files and
 * pass it to xmllint with a schema.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

#include "report/junit_document.h"
#include "report/junit_report.h"
#include "report/report_stream.h"
#include "runner/report.h"
#include "support/golden.h"
#include "support/run_program.h"

namespace runner {
namespace {

using std::chrono::nanoseconds;

// Both fields are exact bytes. The written form also serves as the label of a failed case, so the
// rows need no name of their own.
struct CdataCase {
  std::string captured;
  std::string written;
};

// A character reference is not expanded inside a CDATA section, so a line feed has to close the
// section, stand outside it as a reference and open a new one. Two line feeds in a row share one
// gap between sections, while text that begins or ends with one gets an empty section on that
// side. The section end is cut after its two brackets so that it never occurs within the content,
// and a processing instruction's opening is cut between its two characters.
TEST(JunitCdata, KeepsTheDocumentOnOneLine) {
  // The bytes c3 a9 are valid UTF-8 and pass unchanged, while a lone ff cannot occur in UTF-8 and
  // becomes ef bf bd, the encoding of U+FFFD. The last row holds U+FFFE and U+FFFF, which are well
  // encoded but are not XML characters and so are replaced too, followed by a genuine U+FFFD that
  // stays.
  const CdataCase cases[] = {
      {"a]]>b", "<![CDATA[a]]]]><![CDATA[>b]]>"},
      {"x\ny", "<![CDATA[x]]>&#xA;<![CDATA[y]]>"},
      {"x\n", "<![CDATA[x]]>&#xA;<![CDATA[]]>"},
      {"x\n\ny", "<![CDATA[x]]>&#xA;&#xA;<![CDATA[y]]>"},
      {"<?xml", "<![CDATA[<]]><![CDATA[?xml]]>"},
      {"\n", "<![CDATA[]]>&#xA;<![CDATA[]]>"},
      {"", "<![CDATA[]]>"},
      // The user's own section start before a line feed stays as written.
      {"<![CDATA[\nx", "<![CDATA[<![CDATA[]]>&#xA;<![CDATA[x]]>"},
      {"a\n]]>\n", "<![CDATA[a]]>&#xA;<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[]]>"},
      {"]]>\n<?", "<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[<]]><![CDATA[?]]>"},
      {"caf\xc3\xa9 \xff", "<![CDATA[caf\xc3\xa9 \xef\xbf\xbd]]>"},
      // Characters XML cannot carry at all become U+FFFD; a tab stays, a carriage return becomes
      // a reference between sections, as a line feed does.
      {"\x1b[31mred\x1b[0m\t\r\x01",
       "<![CDATA[\xef\xbf\xbd[31mred\xef\xbf\xbd[0m\t]]>&#xD;<![CDATA[\xef\xbf\xbd]]>"},
      {"a\r\nb\r", "<![CDATA[a]]>&#xD;&#xA;<![CDATA[b]]>&#xD;<![CDATA[]]>"},
      {"\xef\xbf\xbe\xef\xbf\xbf\xef\xbf\xbd", "<![CDATA[\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd]]>"},
  };
  for (const CdataCase& c : cases) EXPECT_EQ(to_cdata(c.captured), c.written) << c.written;
}

// The apostrophe stays as it is because the attributes are written in double quotes. A tab becomes
// a reference here, unlike in CDATA, where it is kept raw.
TEST(JunitAttribute, EscapesMarkupQuotesAndLineFeeds) {
  EXPECT_EQ(xml_attribute_escape("a&b<c>d\"e\nf'g"), "a&amp;b&lt;c&gt;d&quot;e&#xA;f'g");
  // A reader turns raw ones into spaces.
  EXPECT_EQ(xml_attribute_escape("a\rb\tc"), "a&#xD;b&#x9;c");
  // Each bad byte gives one replacement character: 1b is a control character that XML 1.0 does not
  // allow, and fe never occurs in UTF-8.
  EXPECT_EQ(xml_attribute_escape("\x1b\xfe"), "\xef\xbf\xbd\xef\xbf\xbd");
}

// The short name is what remains for the name attribute after the class has been taken out of the
// full name. The full name labels a failed case.
struct NameCase {
  TestKind kind;
  const char* name;
  const char* classname;
  const char* short_name;
};

TEST(JunitNames, ClassAndNameByTestKind) {
  const NameCase cases[] = {
      {TestKind::integration, "native_setup", "integration", "native_setup"},
      {TestKind::integration, "a::b", "integration", "a::b"},
      {TestKind::unit, "a::b::c", "a::b", "c"},
      {TestKind::unit, "solo", UNIT_ROOT_CLASSNAME, "solo"},
      {TestKind::doctest, " src/lib.rs - Thing::new  (line 5) ", "src/lib.rs",
       "Thing::new  (line 5)"},
      {TestKind::doctest, "a - b - c", "doctest", "a - b - c"},
      {TestKind::unknown, "x::y", "unknown", "x::y"},
  };
  for (const NameCase& c : cases) {
    TestEntry entry;
    entry.name = c.name;
    entry.test_kind = c.kind;
    auto [classname, name] = class_and_name(entry);
    EXPECT_EQ(classname, c.classname) << c.name;
    EXPECT_EQ(name, c.short_name) << c.name;
  }
}

// Name and kind are fixed so that the expected elements below can share one opening. The time is
// set even when it is zero, which differs from a result that has no time at all, as the one that
// ends with the run further down.
CompletedTest result_of(OutcomeKind kind, std::string captured = "", long long nanos = 0) {
  CompletedTest result;
  result.entry.name = "native_x";
  result.entry.test_kind = TestKind::integration;
  result.outcome.kind = kind;
  result.captured = std::move(captured);
  result.exec_time = nanoseconds(nanos);
  return result;
}

// The element is compared as a whole, and an empty string means that the test must leave nothing
// in the document.
struct CaseElement {
  const char* what;
  CompletedTest result;
  bool show_output;
  std::string element;
};

// No ReportDetail is passed, so this is the default, sparser form. A plain failure has only a
// type, and the message attribute appears just for FailedWithMessage. A failed test's output is
// written even with show_output off, whereas a passed test needs show_output and something
// printed. The time limit case drops its captured "late", and an ignored test gives no element
// even with show_output on.
TEST(JunitTestcase, ElementPerOutcome) {
  // Ends inside the time attribute, so that each case supplies its own number and everything after
  // it.
  const std::string start = "<testcase classname=\"integration\" name=\"native_x\" time=\"";
  CompletedTest message = result_of(OutcomeKind::FailedWithMessage, "out");
  // The line feed, quotes and angle brackets are there to be escaped: in this form the whole
  // message goes into one attribute, with its second line behind a reference.
  message.outcome.message = "panic did not contain expected string\n      panic message: \"<a>\"";
  // A benchmark's samples add up in nanoseconds; its time is written in seconds.
  CompletedTest bench = result_of(OutcomeKind::Benchmarked);
  // Divided by 1e9 this is 0.0012345675, so the half nanosecond has to survive and the value must
  // not be rounded to whole nanoseconds on the way. The result's own exec_time is zero here, which
  // shows that a benchmark's time is taken from its samples.
  bench.outcome.bench.total_ns = 1234567.5;
  CompletedTest long_bench = result_of(OutcomeKind::Benchmarked);
  long_bench.outcome.bench.total_ns = 2.5e9;
  CompletedTest quoted = result_of(OutcomeKind::Ok);
  quoted.entry.name = "say \"<hi>\" & go";
  // Times are in seconds without trailing zeros: 1'000'000'000 ns is 1, 42'100'000 ns is 0.0421
  // and 1'500'000'000 ns is 1.5. A benchmark's class gets the prefix benchmark:: and its element
  // closes after a space, unlike the others.
  const CaseElement cases[] = {
      {"ok", result_of(OutcomeKind::Ok, "printed", 1'000'000'000), false, start + "1\"/>"},
      {"ok shown", result_of(OutcomeKind::Ok, "p\n"), true,
       start + "0\"><system-out><![CDATA[p]]>&#xA;<![CDATA[]]></system-out></testcase>"},
      {"ok shown, nothing printed", result_of(OutcomeKind::Ok), true, start + "0\"/>"},
      {"failed", result_of(OutcomeKind::Failed, "boom", 42'100'000), false,
       start + "0.0421\"><failure type=\"assert\"/><system-out><![CDATA[boom]]></system-out>"
               "</testcase>"},
      {"failed, nothing printed", result_of(OutcomeKind::Failed), false,
       start + "0\"><failure type=\"assert\"/></testcase>"},
      {"failed with message", message, false,
       start + "0\"><failure message=\"panic did not contain expected string&#xA;      panic "
               "message: &quot;&lt;a&gt;&quot;\" type=\"assert\"/><system-out><![CDATA[out]]>"
               "</system-out></testcase>"},
      {"time limit", result_of(OutcomeKind::TimeLimitExceeded, "late", 1'500'000'000), false,
       start + "1.5\"><failure type=\"timeout\"/></testcase>"},
      {"ignored", result_of(OutcomeKind::Ignored, "x"), true, ""},
      {"bench", bench, false,
       "<testcase classname=\"benchmark::integration\" name=\"native_x\" time=\"0.0012345675\" />"},
      {"bench over a second", long_bench, false,
       "<testcase classname=\"benchmark::integration\" name=\"native_x\" time=\"2.5\" />"},
      {"escaped name", quoted, false,
       "<testcase classname=\"integration\" name=\"say &quot;&lt;hi&gt;&quot; &amp; go\" "
       "time=\"0\"/>"},
  };
  for (const CaseElement& c : cases)
    EXPECT_EQ(junit_testcase(c.result, c.show_output), c.element) << c.what;
}

// The same result of one second is written twice. Without time options the attribute is kept with
// the value 0 rather than left out, so the element has the same shape in both forms.
TEST(JunitTestcase, TheConsoleWithoutTimeOptionsWritesNoTime) {
  CompletedTest timed = result_of(OutcomeKind::Ok, "", 1'000'000'000);
  EXPECT_EQ(junit_testcase(timed, false, ReportDetail::console),
            "<testcase classname=\"integration\" name=\"native_x\" time=\"0\"/>");
  EXPECT_EQ(junit_testcase(timed, false, ReportDetail::console_timed),
            "<testcase classname=\"integration\" name=\"native_x\" time=\"1\"/>");
}

// The failure report as print_failure_report writes it, after what the test printed.
const std::string REPORTED =
    "printed first\n\nthread 'native_x' (42) panicked at a.cpp:3:5:\nassertion `left == right` "
    "failed\n  left: 4\n right: 5\n";

// The file form says more than the default one. A failure always has a message, a crash becomes an
// error element instead of a failure, and an ignored test is written as skipped rather than left
// out. Output follows failures, crashes and timeouts whenever there is some, but a skipped test's
// output needs show_output.
TEST(JunitTestcase, FileElementPerOutcome) {
  const std::string start = "<testcase classname=\"integration\" name=\"native_x\" time=\"";
  // REPORTED as system-out: the empty line after "printed first" gives two references with no
  // section between them, and the line feed at the end leaves one last empty section.
  const std::string reported_out =
      "<system-out><![CDATA[printed first]]>&#xA;&#xA;<![CDATA[thread 'native_x' (42) panicked at "
      "a.cpp:3:5:]]>&#xA;<![CDATA[assertion `left == right` failed]]>&#xA;<![CDATA[  left: "
      "4]]>&#xA;<![CDATA[ right: 5]]>&#xA;<![CDATA[]]></system-out></testcase>";
  // With a message of more than one line the attribute takes only the first line, and the
  // element's text repeats the message in full. A message of one line, as in the next case, leaves
  // the element without text.
  CompletedTest lines = result_of(OutcomeKind::FailedWithMessage, "", 2'000'000);
  lines.outcome.message = "panic did not contain expected string\n  panic message: \"<a>\"";
  CompletedTest one_line = result_of(OutcomeKind::FailedWithMessage);
  one_line.outcome.message = "test did not panic as expected at a.cpp:1:2";
  CompletedTest crashed = result_of(OutcomeKind::Crashed, "last words\n");
  crashed.outcome.message = "terminated by signal 11 (SIGSEGV)";
  // This result brings its own message, which is used as it stands. The other timeout case has
  // none, so its message is made from the measured time: 1'500'000'000 ns reads as 1.5 s.
  CompletedTest own_timeout = result_of(OutcomeKind::TimeLimitExceeded, "late\n", 300'000'000);
  own_timeout.outcome.message = "ended after its timeout of 300 ms";
  CompletedTest reason = result_of(OutcomeKind::Ignored);
  reason.entry.ignore_message = "needs \"net\" & <more>";
  // An ignored result may have run: this one has output and 5'000'000 ns, written as 0.005, while
  // the other ignored results have zero.
  CompletedTest skipped_itself = result_of(OutcomeKind::Ignored, "looked\n", 5'000'000);
  skipped_itself.entry.ignore_message = "no device";
  // An empty reason is set here and another case sets none at all. Both must give
  // IGNORED_WITHOUT_REASON, so the skipped element never has an empty message.
  CompletedTest no_reason = result_of(OutcomeKind::Ignored);
  no_reason.entry.ignore_message = "";
  const CaseElement cases[] = {
      {"ok", result_of(OutcomeKind::Ok, "printed", 1'500'000'000), false, start + "1.5\"/>"},
      {"failed with its report captured", result_of(OutcomeKind::Failed, REPORTED, 42'100'000),
       false,
       start + "0.0421\"><failure message=\"assertion `left == right` failed\" type=\"assert\"/>" +
           reported_out},
      {"failed without a report", result_of(OutcomeKind::Failed), false,
       start + "0\"><failure message=\"" + FAILED_WITHOUT_REPORT +
           "\" type=\"assert\"/></testcase>"},
      {"the runner's message of more lines goes whole into the text", lines, false,
       start + "0.002\"><failure message=\"panic did not contain expected string\" "
               "type=\"assert\">panic did not contain expected string&#xA;  panic message: "
               "&quot;&lt;a&gt;&quot;</failure></testcase>"},
      {"the runner's message of one line", one_line, false,
       start + "0\"><failure message=\"test did not panic as expected at a.cpp:1:2\" "
               "type=\"assert\"/></testcase>"},
      {"crashed", crashed, false,
       start + "0\"><error message=\"terminated by signal 11 (SIGSEGV)\" type=\"crash\"/>"
               "<system-out><![CDATA[last words]]>&#xA;<![CDATA[]]></system-out></testcase>"},
      {"its own timeout, with its output", own_timeout, false,
       start + "0.3\"><failure message=\"ended after its timeout of 300 ms\" type=\"timeout\"/>"
               "<system-out><![CDATA[late]]>&#xA;<![CDATA[]]></system-out></testcase>"},
      {"the time options' limit", result_of(OutcomeKind::TimeLimitExceeded, "", 1'500'000'000),
       false,
       start + "1.5\"><failure message=\"time limit exceeded: the test took 1.5 s\" "
               "type=\"timeout\"/></testcase>"},
      {"ignored with a reason", reason, true,
       start + "0\"><skipped message=\"needs &quot;net&quot; &amp; &lt;more&gt;\"/></testcase>"},
      {"ignored without a reason", no_reason, false,
       start + "0\"><skipped message=\"" + IGNORED_WITHOUT_REASON + "\"/></testcase>"},
      {"ignored, never given one", result_of(OutcomeKind::Ignored), false,
       start + "0\"><skipped message=\"" + IGNORED_WITHOUT_REASON + "\"/></testcase>"},
      {"skipped itself, its output shown", skipped_itself, true,
       start + "0.005\"><skipped message=\"no device\"/><system-out><![CDATA[looked]]>&#xA;"
               "<![CDATA[]]></system-out></testcase>"},
      {"skipped itself, its output not shown", skipped_itself, false,
       start + "0.005\"><skipped message=\"no device\"/></testcase>"},
  };
  for (const CaseElement& c : cases)
    EXPECT_EQ(junit_testcase(c.result, c.show_output, ReportDetail::file), c.element) << c.what;
}

// The message is what the runner itself says of the outcome, and captured is what the test
// printed. The summary is picked from one of them, or is FAILED_WITHOUT_REPORT when neither yields
// a line.
struct SummaryCase {
  const char* what;
  OutcomeKind kind;
  std::string message;
  std::string captured;
  std::string summary;
};

// The runner's message wins even when the output holds a report, and the line feed at its start is
// skipped. Otherwise the first header that begins a line counts, and the line after it is the
// summary. When that line is empty or the output ends, the header itself is used. The carriage
// return of "boom" is cut off.
TEST(JunitFailureSummary, TheRunnersMessageElseTheFailureReportsFirstLine) {
  // The colon at the end belongs to the header as printed but is dropped when the header itself
  // becomes the summary.
  const std::string header = "thread 'native_x' (42) panicked at a.cpp:3:5:";
  const SummaryCase cases[] = {
      {"the message of the report", OutcomeKind::Failed, "", REPORTED,
       "assertion `left == right` failed"},
      {"the first report of two", OutcomeKind::Failed, "",
       header + "\nfirst\n\n" + header + "\nsecond\n", "first"},
      {"a report of an empty message gives its header", OutcomeKind::Failed, "",
       header + "\n\nnote: more\n", "thread 'native_x' (42) panicked at a.cpp:3:5"},
      {"a header that ends the output", OutcomeKind::Failed, "", "out\n" + header,
       "thread 'native_x' (42) panicked at a.cpp:3:5"},
      {"carriage returns", OutcomeKind::Failed, "", header + "\r\nboom\r\n", "boom"},
      {"a header inside a line is none", OutcomeKind::Failed, "", "say " + header + "\nboom\n",
       FAILED_WITHOUT_REPORT},
      {"nothing captured", OutcomeKind::Failed, "", "", FAILED_WITHOUT_REPORT},
      {"the runner's message first", OutcomeKind::FailedWithMessage,
       "\npanic did not contain expected string\n  panic message: \"x\"", REPORTED,
       "panic did not contain expected string"},
      {"a crash", OutcomeKind::Crashed, "exited with code 3 before its result", REPORTED,
       "exited with code 3 before its result"},
      {"the run's deadline", OutcomeKind::TimeLimitExceeded,
       "the run reached its time limit while this test ran", "",
       "the run reached its time limit while this test ran"},
  };
  for (const SummaryCase& c : cases) {
    CompletedTest result = result_of(c.kind, c.captured);
    result.outcome.message = c.message;
    EXPECT_EQ(failure_summary(result), c.summary) << c.what;
  }
}

// Keeps what a report writes, and hands out the snapshot's ending as a file's thread would.
class JunitFileStream : public ReportStream {
 public:
  // Only a reference is kept, so the string must outlive the stream. The report owns the stream,
  // and the test declares the string before the report, so the string is destroyed after it.
  explicit JunitFileStream(std::string& written) : written_(written) {}
  void write(std::string_view bytes) override { written_ += bytes; }
  // The marker makes the call visible in the text, so the comparison also proves that finish comes
  // once and after the whole document.
  void finish() override { written_ += "<finished>"; }
  // Assigns through the shared pointer instead of replacing it, so a copy of the pointer taken
  // earlier sees the function that the report sets later.
  void complete_with(std::function<std::string()> ending) override { *ending_ = ending; }
  bool is_file() const override { return true; }
  std::shared_ptr<std::function<std::string()>> ending_ =
      std::make_shared<std::function<std::string()>>();

 private:
  std::string& written_;
};

// Hides times that depend on the clock. The pattern needs at least one digit or point, so a
// missing or empty time attribute stays visible as a difference.
std::string masked_times(const std::string& xml) {
  static const std::regex time(" time=\"[0-9.]+\"");
  return std::regex_replace(xml, time, " time=\"<T>\"");
}

// A report file's document, and its snapshots meanwhile: a test still running has no time
// yet, one that ended with the run (no time of its own) is given the time since it started.
TEST(JunitReport, AFileHasTheRunsTimeAndEveryTestsTime) {
  std::string written;
  auto stream = std::make_unique<JunitFileStream>(written);
  // Must be copied before the stream is moved into the report, because the local pointer is null
  // afterwards.
  auto ending = stream->ending_;
  // The time options are left out here, and the document has times all the same. The same
  // arguments with standard output give a document without the run's time.
  JunitReport report(std::move(stream), false);
  report.run_start(2, std::nullopt);
  CompletedTest first = result_of(OutcomeKind::Ok, "", 250'000'000);
  first.entry.name = "first";
  report.test_start(first.entry);
  report.result(first);
  TestEntry second = first.entry;
  second.name = "second";
  report.test_start(second);
  // Shared by the snapshot and the finished document. The one error is the second test in both:
  // first because it is still running, then because it crashed.
  const std::string suite =
      "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"1\" "
      "failures=\"0\" tests=\"2\" skipped=\"0\" time=\"<T>\" >"
      "<testcase classname=\"integration\" name=\"first\" time=\"<T>\"/>";
  // The snapshot is only the ending that would follow what is already written, so it has no XML
  // declaration. Taking it must not use up the results, since the first test has to appear again
  // in the finished document.
  std::string snapshot = (*ending)();
  EXPECT_EQ(masked_times(snapshot),
            suite +
                "<testcase classname=\"integration\" name=\"second\" time=\"<T>\"><error "
                "message=\"" +
                RUNNING_AT_SNAPSHOT +
                "\" type=\"crash\"/></testcase><system-out/><system-err/></testsuite>"
                "</testsuites>\n");
  // Masking hides the value, so the zero time of the running test is looked up in the raw text.
  EXPECT_NE(snapshot.find("name=\"second\" time=\"0\">"), std::string::npos) << snapshot;

  // Ended with the run, a millisecond at least after its start.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The missing exec_time makes the report fall back on the moment of test_start, so that call has
  // to come before this result.
  CompletedTest ended{0, second, {OutcomeKind::Crashed, "terminated", {}}, std::nullopt, ""};
  report.result(ended);
  RunState state;
  state.total = 2;
  state.passed = 1;
  state.failed = 1;
  state.exec_time = nanoseconds(2'500'000'000);
  EXPECT_FALSE(report.run_finish(state));
  EXPECT_EQ(masked_times(written),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + suite +
                "<testcase classname=\"integration\" name=\"second\" time=\"<T>\"><error "
                "message=\"terminated\" type=\"crash\"/></testcase><system-out/><system-err/>"
                "</testsuite></testsuites>\n<finished>");
  // The run's time has three fixed decimals, 2'500'000'000 ns as 2.500, while a test's time drops
  // trailing zeros, 250'000'000 ns as 0.25.
  EXPECT_NE(written.find("skipped=\"0\" time=\"2.500\" >"), std::string::npos) << written;
  EXPECT_NE(written.find("name=\"first\" time=\"0.25\"/>"), std::string::npos) << written;
  // At least a millisecond has passed since the test started, so a zero would mean that its start
  // was not used.
  EXPECT_EQ(written.find("name=\"second\" time=\"0\">"), std::string::npos) << written;
}

// Standard output's document carries the tests' times only with the run's time options.
TEST(JunitReport, TheConsoleShowsTimesOnlyWithTimeOptions) {
  CompletedTest timed = result_of(OutcomeKind::Ok, "", 1'000'000'000);
  RunState state;
  state.total = 1;
  state.passed = 1;
  state.exec_time = nanoseconds(3'000'000'000);
  // The option changes only the test's own time. The suite has no time attribute in either round,
  // although the state holds three seconds.
  for (bool show_times : {false, true}) {
    JunitReport report(stdout_stream(), false, show_times);
    testing::internal::CaptureStdout();
    report.run_start(1, std::nullopt);
    report.test_start(timed.entry);
    report.result(timed);
    EXPECT_TRUE(report.run_finish(state));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite "
                          "name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"0\" "
                          "tests=\"1\" skipped=\"0\" ><testcase classname=\"integration\" "
                          "name=\"native_x\" time=\"") +
                  (show_times ? "1" : "0") +
                  "\"/><system-out/><system-err/></testsuite></testsuites>\n");
  }
}

// Standard output is captured in two parts to show when each piece is written. Until run_finish
// only the declaration may appear: starts, slow tests and results are collected without a word.
TEST(JunitReport, DeclarationAtStartAndTheDocumentAtTheEnd) {
  JunitReport report(stdout_stream(), false);
  RunState state;
  state.total = 3;
  testing::internal::CaptureStdout();
  report.run_start(3, std::nullopt);
  TestEntry entry;
  entry.test_kind = TestKind::integration;
  CompletedTest test;
  test.entry = entry;
  test.entry.name = "first";
  report.test_start(test.entry);
  report.slow_test(test.entry);
  report.result(test);
  std::string before_end = testing::internal::GetCapturedStdout();
  EXPECT_EQ(before_end, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

  test.entry.name = "second";
  test.outcome.kind = OutcomeKind::Failed;
  test.captured = "why\n";
  report.result(test);
  test.entry.name = "third";
  test.entry.ignore = true;
  test.outcome.kind = OutcomeKind::Ignored;
  // On the console the ignored test has no element, yet it is counted, so the suite says three
  // tests and one skipped above only two elements.
  report.result(test);
  state.passed = 1;
  state.failed = 1;
  state.ignored = 1;
  testing::internal::CaptureStdout();
  // The return value tells whether the run succeeded, and one failed test is enough to make it
  // false.
  EXPECT_FALSE(report.run_finish(state));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" "
            "failures=\"1\" tests=\"3\" skipped=\"1\" >"
            "<testcase classname=\"integration\" name=\"first\" time=\"0\"/>"
            "<testcase classname=\"integration\" name=\"second\" time=\"0\">"
            "<failure type=\"assert\"/><system-out><![CDATA[why]]>&#xA;<![CDATA[]]></system-out>"
            "</testcase>"
            "<system-out/><system-err/></testsuite></testsuites>\n");

  // The collected results are gone once the document is written.
  state = RunState{};
  testing::internal::CaptureStdout();
  // The missing testcase elements show that the results were dropped, and the declaration is not
  // repeated because run_start alone writes it.
  EXPECT_TRUE(report.run_finish(state));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" "
            "failures=\"0\" tests=\"0\" skipped=\"0\" ><system-out/><system-err/></testsuite>"
            "</testsuites>\n");
}

}  // namespace
}  // namespace runner

// ---- A run through the engine, validated against the JUnit schema CI servers use ----

namespace runner {
namespace {

namespace fs = std::filesystem;
using runner_test::ProgramResult;
using runner_test::ProgramSpec;

using runner_test::run_reports;

TEST(JunitRun, DocumentOfARunIsOneLine) {
  for (bool show : {false, true}) {
    ProgramResult result = run_reports(show ? std::vector<std::string>{"junit", "show_output"}
                                            : std::vector<std::string>{"junit"});
    EXPECT_EQ(result.exit_code, 101) << result.err;
    EXPECT_TRUE(runner_test::matches_golden(
        runner_test::mask_varying(result.out),
        show ? "mr_reports_junit_show_output.txt" : "mr_reports_junit.txt"));
    // The first line feed sits at the last index, which rules out any earlier one.
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line, ended by its only LF";
  }
}

// This goes through the engine's own choice of report but is held to the same golden file as the
// direct run, so both ways must give the same bytes once masked.
TEST(JunitRun, RunnerChoosesTheJunitReportForTheJunitFormat) {
  ProgramResult result = run_reports({"engine", "junit"});
  EXPECT_EQ(result.exit_code, 101) << result.err;
  EXPECT_TRUE(
      runner_test::matches_golden(runner_test::mask_varying(result.out), "mr_reports_junit.txt"));
}

TEST(JunitRun, TimedDocumentWritesPlainDecimals) {
  ProgramResult result = run_reports({"junit", "time"});
  // Accepts 0, 1 or 0.0421 but not 007, 1.50 or an exponent such as 1e-05. A time in another form
  // is simply not matched, so it shows up as a count below four.
  static const std::regex time(" time=\"(0|[1-9][0-9]*)(\\.[0-9]*[1-9])?\"");
  std::size_t timed =
      std::distance(std::sregex_iterator(result.out.begin(), result.out.end(), time), {});
  EXPECT_EQ(timed, 4u) << result.out;
}

// xmllint's verdict on `document` against the schema kept with the expected files.
ProgramResult validate(const std::string& document) {
  std::string schema = std::string(RUNNER_TEST_EXPECTED_DIR) + "/mr_junit-10.xsd";
  // The last argument makes xmllint read the document from standard input, and --noout keeps it
  // from printing the document back, which leaves the exit code and the messages as the verdict.
  ProgramSpec spec{
      {runner_test::find_tool("xmllint"), "--noout", "--schema", schema, "-"}, {}, document};
  return run_program(spec);
}

TEST(HostXmllint, DocumentsOfRunsValidate) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"junit"}, std::vector<std::string>{"junit", "show_output"},
        std::vector<std::string>{"junit", "time"}}) {
    ProgramResult verdict = validate(run_reports(args).out);
    EXPECT_EQ(verdict.exit_code, 0) << args.back() << ": " << verdict.err;
  }
}

TEST(HostXmllint, SchemaCheckRejectsABrokenDocument) {
  // The validation above means something only if a document outside the schema fails it.
  ProgramResult verdict = validate(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\">"
      "<testcase/></testsuite></testsuites>\n");
  EXPECT_NE(verdict.exit_code, 0);
}

}  // namespace
}  // namespace runner

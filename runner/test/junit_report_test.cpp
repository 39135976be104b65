#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "report/junit_document.h"
#include "report/junit_report.h"
#include "runner/report.h"
#include "support/golden.h"
#include "support/run_program.h"

namespace runner {
namespace {

using std::chrono::nanoseconds;

struct CdataCase {
  std::string captured;
  std::string written;
};

TEST(JunitCdata, KeepsTheDocumentOnOneLine) {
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

TEST(JunitAttribute, EscapesMarkupQuotesAndLineFeeds) {
  EXPECT_EQ(xml_attribute_escape("a&b<c>d\"e\nf'g"), "a&amp;b&lt;c&gt;d&quot;e&#xA;f'g");
  // A reader turns raw ones into spaces.
  EXPECT_EQ(xml_attribute_escape("a\rb\tc"), "a&#xD;b&#x9;c");
  EXPECT_EQ(xml_attribute_escape("\x1b\xfe"), "\xef\xbf\xbd\xef\xbf\xbd");
}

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

CompletedTest result_of(OutcomeKind kind, std::string captured = "", long long nanos = 0) {
  CompletedTest result;
  result.entry.name = "native_x";
  result.entry.test_kind = TestKind::integration;
  result.outcome.kind = kind;
  result.captured = std::move(captured);
  result.exec_time = nanoseconds(nanos);
  return result;
}

struct CaseElement {
  const char* what;
  CompletedTest result;
  bool show_output;
  std::string element;
};

TEST(JunitTestcase, ElementPerOutcome) {
  const std::string start = "<testcase classname=\"integration\" name=\"native_x\" time=\"";
  CompletedTest message = result_of(OutcomeKind::FailedWithMessage, "out");
  message.outcome.message = "panic did not contain expected string\n      panic message: \"<a>\"";
  // A benchmark's samples add up in nanoseconds; its time is written in seconds.
  CompletedTest bench = result_of(OutcomeKind::Benchmarked);
  bench.outcome.bench.total_ns = 1234567.5;
  CompletedTest long_bench = result_of(OutcomeKind::Benchmarked);
  long_bench.outcome.bench.total_ns = 2.5e9;
  CompletedTest quoted = result_of(OutcomeKind::Ok);
  quoted.entry.name = "say \"<hi>\" & go";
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
  report.result(test);
  state.passed = 1;
  state.failed = 1;
  state.ignored = 1;
  testing::internal::CaptureStdout();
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
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line, ended by its only LF";
  }
}

TEST(JunitRun, RunnerChoosesTheJunitReportForTheJunitFormat) {
  ProgramResult result = run_reports({"engine", "junit"});
  EXPECT_EQ(result.exit_code, 101) << result.err;
  EXPECT_TRUE(
      runner_test::matches_golden(runner_test::mask_varying(result.out), "mr_reports_junit.txt"));
}

TEST(JunitRun, TimedDocumentWritesPlainDecimals) {
  ProgramResult result = run_reports({"junit", "time"});
  static const std::regex time(" time=\"(0|[1-9][0-9]*)(\\.[0-9]*[1-9])?\"");
  std::size_t timed =
      std::distance(std::sregex_iterator(result.out.begin(), result.out.end(), time), {});
  EXPECT_EQ(timed, 4u) << result.out;
}

// xmllint's verdict on `document` against the schema kept with the expected files.
ProgramResult validate(const std::string& document) {
  std::string schema = std::string(RUNNER_TEST_EXPECTED_DIR) + "/mr_junit-10.xsd";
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

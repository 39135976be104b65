// The pieces of the JUnit XML document: escaping, CDATA bodies, test case elements, and the
// summary line of a failure.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/report_stream.h"
#include "report/text_pieces.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

// `text` as an attribute value: "&", "<", ">", the quotation mark, line feeds, carriage returns
// and tabs escaped.
std::string xml_attribute_escape(std::string_view text);

// Captured output as CDATA on one line: each line feed becomes "&#xA;" and each carriage return
// "&#xD;" between two sections (so a reader gets every byte back), and "]]>" and "<?" are split
// across sections.
std::string to_cdata(std::string_view captured);

// The classname and name of a test case, chosen by the entry's test kind.
std::pair<std::string, std::string> class_and_name(const TestEntry& entry);

// The one line that sums up a failed result, for a CI to show: the runner's own message when
// it gave one (a wrong expected failure, a crash, a time-out of the test's own or of the run),
// else the first line of the message of the first failure report in the captured output (the
// report is "thread 'NAME' (TID) panicked at FILE:LINE:COL:" and then the message, such as
// "assertion `left == right` failed": what failed, where the header only says where; the header
// itself when the message is empty). A time-out of the time options gives the test's time;
// a failure with no report captured (--nocapture) gives FAILED_WITHOUT_REPORT.
std::string failure_summary(const CompletedTest& result);

// The <testcase> element of one result. The console's form writes a time only with
// `console_timed` (the default: whatever time the result carries, else zero) and is empty for
// an ignored test; a report file's (`file`) also gives each failure, error and time-out a
// message attribute (failure_summary; the runner's whole message, when it has more lines, as
// the element's text), the output of a time-out, and an ignored test as a skipped case.
std::string junit_testcase(const CompletedTest& result, bool show_output,
                           ReportDetail detail = ReportDetail::console_timed);
// The same element to `sink`, in pieces: a long output is never copied whole.
void write_junit_testcase(const CompletedTest& result, bool show_output, ReportDetail detail,
                          const TextSink& sink);

// The <testcase> element of a test that never ran: skipped, saying that the run ended first.
std::string junit_not_run_testcase(const TestEntry& entry);

// The suite's opening, up to its first test case: `errors` of the state's failures are crashes.
std::string junit_suite_start(std::size_t errors, const RunState& state, ReportDetail detail);
// What follows the last finished test case: the tests that never ran, and the closing tags with
// the document's only line feed.
std::string junit_suite_end(const RunState& state);

// Everything after the XML declaration, ending in the document's only line feed; in a report
// file's form the suite also has the run's time (RunState::exec_time, zero when it has none).
std::string junit_document_body(const std::vector<CompletedTest>& results, const RunState& state,
                                bool show_output,
                                ReportDetail detail = ReportDetail::console_timed);

// The word that stands for the top-level module as the classname of a unit test whose name
// has no "::".
inline constexpr const char* UNIT_ROOT_CLASSNAME = "root";

// A report file's message for a failed test whose captured output holds no failure report.
inline constexpr const char* FAILED_WITHOUT_REPORT =
    "the test failed; no failure report was captured";

// A report file's message for an ignored test that gives no reason.
inline constexpr const char* IGNORED_WITHOUT_REASON = "ignored";

}  // namespace runner

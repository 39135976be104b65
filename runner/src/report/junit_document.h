// The pieces of the JUnit XML document: escaping, CDATA bodies, test case elements.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The <testcase> element of one result (its time zero when the test was not timed); empty for
// an ignored test.
std::string junit_testcase(const CompletedTest& result, bool show_output);

// The <testcase> element of a test that never ran: skipped, saying that the run ended first.
std::string junit_not_run_testcase(const TestEntry& entry);

// Everything after the XML declaration, ending in the document's only line feed.
std::string junit_document_body(const std::vector<CompletedTest>& results, const RunState& state,
                                bool show_output);

// The word that stands for the top-level module as the classname of a unit test whose name
// has no "::".
inline constexpr const char* UNIT_ROOT_CLASSNAME = "root";

}  // namespace runner

// The JUnit XML document read back by a real XML parser (expat): it must be well-formed, and the
// names, failure message and captured output must read back as written, but for what XML
// cannot carry (see support/text_model.h).
#include <expat.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "report/junit_document.h"
#include "runner/report.h"
#include "support/check.h"
#include "support/text_model.h"

namespace {

using namespace runner;

// The parts of the document the checks look at, as the parser reports them.
struct ReadCase {
  std::map<std::string, std::string> attributes;
  std::map<std::string, std::string> failure;
  std::string system_out;
  // Tells an empty system-out element from an absent one, which the text alone cannot.
  bool has_system_out = false;
};

struct ReadDocument {
  std::vector<ReadCase> cases;
  // Used as a stack: on_start pushes and on_end pops, so its size is the current depth and its
  // back the innermost element.
  std::vector<std::string> open;  // the names of the open elements
};

std::map<std::string, std::string> attribute_map(const XML_Char** attributes) {
  std::map<std::string, std::string> map;
  // Expat passes names and values in turn, ended by a null pointer, hence the step of two.
  for (std::size_t i = 0; attributes[i] != nullptr; i += 2) map[attributes[i]] = attributes[i + 1];
  return map;
}

void XMLCALL on_start(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto& document = *static_cast<ReadDocument*>(user);
  const std::string element = name;
  if (element == "testcase") document.cases.push_back({attribute_map(attributes), {}, {}, false});
  // The new element is not pushed yet, so the stack holds its ancestors alone. Three of them with
  // testcase last means a direct child of a testcase that sits at the third level; a failure or
  // system-out anywhere else is ignored.
  if (!document.cases.empty() && document.open.size() == 3 && document.open.back() == "testcase") {
    if (element == "failure") document.cases.back().failure = attribute_map(attributes);
    if (element == "system-out") document.cases.back().has_system_out = true;
  }
  document.open.push_back(element);
}

void XMLCALL on_end(void* user, const XML_Char*) {
  static_cast<ReadDocument*>(user)->open.pop_back();
}

// Expat may deliver one run of text in several calls, for instance around a character reference,
// so the pieces are appended. The text has a length and no terminator. By now system-out is itself
// on the stack, hence a depth of 4 here against 3 in on_start.
void XMLCALL on_text(void* user, const XML_Char* text, int length) {
  auto& document = *static_cast<ReadDocument*>(user);
  if (document.open.size() != 4 || document.open.back() != "system-out") return;
  document.cases.back().system_out.append(text, static_cast<std::size_t>(length));
}

ReadDocument parse_xml(const std::string& xml) {
  ReadDocument document;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &document);
  XML_SetElementHandler(parser, on_start, on_end);
  XML_SetCharacterDataHandler(parser, on_text);
  // XML_TRUE marks this as the last piece of input, so an element left open is an error instead of
  // a wait for more.
  if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK) {
    fuzz::check_failed("the document is not well-formed XML",
                       std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at column " +
                           std::to_string(XML_GetCurrentColumnNumber(parser)) + " of \"" +
                           fuzz::visible(xml) + "\"");
  }
  XML_ParserFree(parser);
  return document;
}

// The expected pair comes from class_and_name, so this checks how the two parts are written and
// not where the name is split. A missing attribute makes at() throw, which nothing here catches,
// so that ends the run as well.
void check_names(const ReadCase& read, const TestEntry& entry) {
  auto [classname, name] = class_and_name(entry);
  fuzz::require_equal(read.attributes.at("classname"), fuzz::xml_attribute_as_read(classname),
                      "classname attribute");
  fuzz::require_equal(read.attributes.at("name"), fuzz::xml_attribute_as_read(name),
                      "name attribute");
}

void check_document(const std::string& xml, const CompletedTest& failed,
                    const CompletedTest& passed) {
  ReadDocument document = parse_xml(xml);
  fuzz::require(document.cases.size() == 2, "one testcase element per result");
  // The cases are in document order, which must be the order the results are given to
  // junit_document_body: failed, then passed.
  const ReadCase& failed_case = document.cases[0];
  const ReadCase& passed_case = document.cases[1];
  check_names(failed_case, failed.entry);
  check_names(passed_case, passed.entry);
  fuzz::require_equal(failed_case.failure.at("message"),
                      fuzz::xml_attribute_as_read(failed.outcome.message), "failure message");
  // One expected text serves both cases, since the passed test is a copy of the failed one with
  // the same output.
  const std::string captured_as_read = fuzz::xml_text_as_read(failed.captured);
  for (const ReadCase* read : {&failed_case, &passed_case}) {
    fuzz::require(read->has_system_out == !failed.captured.empty(),
                  "system-out exactly when there is captured output");
    fuzz::require_equal(read->system_out, captured_as_read, "system-out text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  // The order of the Consume calls decides which input bytes become which value, so changing it
  // changes what saved inputs test.
  const auto kind = static_cast<TestKind>(data.ConsumeIntegralInRange<int>(0, 3));
  const std::string name = data.ConsumeRandomLengthString();
  const std::string message = data.ConsumeRandomLengthString();
  const std::string captured = data.ConsumeRemainingBytesAsString();

  CompletedTest failed;
  // The entry points into name, which must stay alive and unchanged until the checks are done; the
  // copy below shares the pointer.
  failed.entry.name = name.c_str();
  failed.entry.test_kind = kind;
  failed.outcome.kind = OutcomeKind::FailedWithMessage;
  failed.outcome.message = message;
  failed.captured = captured;
  // Copied once the entry and output are set, so that the two tests differ in their outcome alone.
  CompletedTest passed = failed;
  passed.outcome = TestOutcome{};

  RunState state;
  // The counts agree with the two results passed below: one failed and one passed make 2.
  state.total = 2;
  state.failed = 1;
  state.passed = 1;
  // XML allows the declaration only at the very start of a document, so it goes before the body.
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
                          junit_document_body({failed, passed}, state, true);
  check_document(xml, failed, passed);
  return 0;
}

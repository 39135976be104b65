// The lines of the JSON event stream read back by a real JSON parser (nlohmann/json): each must
// be one line holding one JSON object, whose strings read back as the test's name, message and
// output, ill-formed UTF-8 replaced by U+FFFD.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "report/json_events.h"
#include "runner/report.h"
#include "support/check.h"
#include "support/text_model.h"

namespace {

using namespace runner;

nlohmann::json parse_line(const std::string& line) {
  // An empty line has to be ruled out first: find would give npos and size() - 1 would wrap to the
  // same value, so the comparison would hold. For the rest, the first line feed being the last
  // byte means there is exactly one.
  fuzz::require(!line.empty() && line.find('\n') == line.size() - 1,
                "an event is one line ending in a line feed");
  try {
    nlohmann::json value = nlohmann::json::parse(line);
    fuzz::require(value.is_object(), "an event is a JSON object");
    return value;
  } catch (const nlohmann::json::exception& error) {
    fuzz::check_failed("the event is not valid JSON",
                       std::string(error.what()) + "\n\"" + fuzz::visible(line) + "\"");
  }
}

void require_string(const nlohmann::json& event, const char* member, std::string_view bytes) {
  // The test for the member comes first because indexing a const JSON object with a missing key is
  // undefined.
  fuzz::require(event.contains(member) && event[member].is_string(), member);
  fuzz::require_equal(event[member].get<std::string>(), fuzz::lossy_text(bytes), member);
}

// json_escape promises no more than escaping: well-formed text comes back unchanged.
void check_escape(const std::string& text) {
  // The parser rejects ill-formed UTF-8 inside a string, so such text would fail here even when
  // escaped correctly.
  if (!fuzz::is_well_formed_utf8(text)) return;
  const std::string literal = "\"" + json_escape(text) + "\"";
  try {
    fuzz::require_equal(nlohmann::json::parse(literal).get<std::string>(), text,
                        "escaped text read back");
  } catch (const nlohmann::json::exception& error) {
    fuzz::check_failed("the escaped text is not a JSON string",
                       std::string(error.what()) + "\n\"" + fuzz::visible(literal) + "\"");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const std::string name = data.ConsumeRandomLengthString();
  const std::string message = data.ConsumeRandomLengthString();
  const std::string captured = data.ConsumeRemainingBytesAsString();
  // The registry's names are C strings.
  const std::string_view c_name = name.c_str();

  CompletedTest test;
  test.entry.name = name.c_str();
  test.outcome.kind = OutcomeKind::FailedWithMessage;
  test.outcome.message = message;
  test.captured = captured;
  nlohmann::json event = parse_line(json_result(test, false));
  require_string(event, "name", c_name);
  require_string(event, "message", message);
  // Empty output must leave the member out altogether; an empty "stdout" string fails too.
  if (captured.empty()) {
    fuzz::require(!event.contains("stdout"), "no stdout member without output");
  } else {
    require_string(event, "stdout", captured);
  }

  // Resetting the outcome drops the failure message, so the "message" checked next has to come
  // from ignore_message.
  test.outcome = TestOutcome{};
  test.outcome.kind = OutcomeKind::Ignored;
  test.entry.ignore_message = message.c_str();
  event = parse_line(json_result(test, true));
  // Cut at the first NUL because the entry holds a C string, whereas the failure message above was
  // compared whole.
  require_string(event, "message", std::string_view(message.c_str()));

  require_string(parse_line(json_test_started(test.entry)), "name", c_name);
  // The captured bytes serve a second time, as a path, and so count up to their first NUL.
  test.entry.source_path = captured.c_str();
  event = parse_line(json_discovered(test.entry, "test"));
  require_string(event, "name", c_name);
  require_string(event, "ignore_message", std::string_view(message.c_str()));
  require_string(event, "source_path", std::string_view(captured.c_str()));
  check_escape(captured);
  return 0;
}

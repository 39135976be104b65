#include "engine/child_events.h"

#include <charconv>
#include <utility>

#include "base/json.h"
#include "util/text.h"

namespace runner {
namespace {

// The number a member holds; nothing when it is missing or not a number.
std::optional<double> number_member(const base::JsonValue& object, std::string_view name) {
  const base::JsonValue* member = object.member(name);
  if (member == nullptr || member->kind != base::JsonValue::Kind::number) return std::nullopt;
  const std::string& text = member->text;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool is_result_event(std::string_view event) {
  return event == "ok" || event == "failed" || event == "ignored";
}

// Every event line starts so; the first such start from which the rest of the line reads as
// an event object is where the event begins.
constexpr std::string_view EVENT_START = "{ \"type\": ";

}  // namespace

ChildEventReader::ChildEventReader(std::string_view test_name)
    : test_name_(lossy_utf8(test_name)) {}  // as the event's "name" member spells it

std::string ChildEventReader::feed(std::string_view bytes) {
  std::string rest;
  for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos;) {
    partial_.append(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
    rest += take_line(partial_);
    partial_.clear();
  }
  partial_.append(bytes);
  return rest;
}

std::string ChildEventReader::finish() {
  std::string rest = std::move(partial_);
  partial_.clear();
  return rest;
}

std::string ChildEventReader::take_line(std::string_view line) {
  for (std::size_t start = line.find(EVENT_START); start != std::string_view::npos;
       start = line.find(EVENT_START, start + 1)) {
    // The event's text was written from lossily decoded output, so a lone surrogate escape
    // reads as the replacement character it stood for.
    std::optional<base::JsonValue> object =
        base::parse_json(line.substr(start), base::LoneSurrogate::REPLACE);
    if (!object || !object->string_member("type")) continue;
    std::optional<std::string> event = object->string_member("event");
    if (!result_ && object->string_member("type") == "test" && event && is_result_event(*event) &&
        object->string_member("name") == test_name_) {
      result_ = ChildResult{*event, object->string_member("stdout").value_or(""),
                            object->string_member("message"), object->string_member("reason"),
                            number_member(*object, "exec_time")};
    }
    return std::string(line.substr(0, start));
  }
  return std::string(line) + '\n';
}

}  // namespace runner

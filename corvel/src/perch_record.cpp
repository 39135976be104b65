/*
 * Turns a perch record into JSON text and back. The member names are spelled out separately in the
 * two functions, so a change to one must be made in the other, or the field silently falls back to
 * its default on reading.
 */
#include "perch_record.h"

#include <charconv>

#include "base/json.h"

namespace corvel {

std::string record_to_json(const PerchRecord& record) {
  return "{\"corvel_id\":" + base::json_quote(record.corvel_id) +
         ",\"pid\":" + std::to_string(record.pid) + ",\"mode\":" + base::json_quote(record.mode) +
         ",\"started\":" + base::json_quote(record.started) +
         ",\"session_id\":" + base::json_quote(record.session_id) +
         ",\"state\":" + base::json_quote(record.state) + "}";
}

std::optional<PerchRecord> record_from_json(std::string_view text) {
  const auto document = base::parse_json(text);
  if (!document || document->kind != base::JsonValue::Kind::object) return std::nullopt;
  PerchRecord record;
  const auto take = [&](std::string_view name, std::string& field) {
    if (auto value = document->string_member(name)) field = std::move(*value);
  };
  take("corvel_id", record.corvel_id);
  take("mode", record.mode);
  take("started", record.started);
  take("session_id", record.session_id);
  take("state", record.state);
  if (const base::JsonValue* pid = document->member("pid");
      pid != nullptr && pid->kind == base::JsonValue::Kind::number) {
    std::int64_t value = 0;
    const auto* end = pid->text.data() + pid->text.size();
    // The whole text must be an integer: "1.5" stops at the dot and leaves the pid at 0. An
    // integer too large for 64 bits leaves value untouched, so the pid is 0 then too.
    if (std::from_chars(pid->text.data(), end, value).ptr == end) record.pid = value;
  }
  return record;
}

}  // namespace corvel

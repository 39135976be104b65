/*
 * Checks how a perch record turns into the single line of JSON kept in info.json, and back.
 * Writing is held to an exact text, while reading is lenient about members and strict only about
 * the whole being a JSON object.
 */
#include "perch_record.h"

#include <runner/show_value.h>
#include <runner/test.h>

namespace perch_record {
namespace {

using namespace corvel;

constexpr const char* NORMAL_RECORD_JSON =
    R"({"corvel_id":"testbird","pid":999999,"mode":"listen","started":"2026-01-01T00:00:00Z",)"
    R"("session_id":"test-session","state":"listener"})";

RUNNER_TEST(writes_the_one_line_format_with_members_in_order) {
  // Mode and state are left unset, so the comparison also fixes their defaults, "listen" and
  // "listener".
  PerchRecord record;
  record.corvel_id = "testbird";
  record.pid = 999999;
  record.started = "2026-01-01T00:00:00Z";
  record.session_id = "test-session";
  runner::expect_eq(record_to_json(record), NORMAL_RECORD_JSON);
}

RUNNER_TEST(reads_the_one_line_format) {
  const auto record = record_from_json(NORMAL_RECORD_JSON);
  RUNNER_CHECK(record.has_value());
  runner::expect_eq(record->corvel_id, "testbird");
  runner::expect_eq(record->pid, 999999);
  runner::expect_eq(record->mode, "listen");
  runner::expect_eq(record->started, "2026-01-01T00:00:00Z");
  runner::expect_eq(record->session_id, "test-session");
  RUNNER_EXPECT(!record->is_worker());
}

RUNNER_TEST(tolerates_missing_odd_and_extra_members) {
  const auto record = record_from_json(
      "{\n  \"state\": \"working\",\n  \"pid\": 12.5,\n  \"session_id\": 7,\n  \"extra\": [1]\n}");
  RUNNER_CHECK(record.has_value());
  RUNNER_EXPECT(record->is_worker());
  // A pid that is not a whole number and a session_id that is not a string fall back to 0 and
  // empty; they do not make the whole record unreadable.
  runner::expect_eq(record->pid, 0);
  runner::expect_eq(record->session_id, "");
  runner::expect_eq(record->corvel_id, "");
}

RUNNER_TEST(refuses_what_is_not_an_object) {
  for (const char* text : {"", "[]", "\"x\"", "{\"corvel_id\":"}) {
    auto note = runner::note("text ", runner::show_value(text));
    RUNNER_EXPECT(!record_from_json(text).has_value());
  }
}

RUNNER_TEST(escapes_strings_so_they_read_back) {
  PerchRecord record;
  record.corvel_id = "a";
  // The quote, line feed and backslash must be escaped, or the line would no longer parse as JSON.
  record.session_id = "odd \"session\"\n\\id";
  const auto back = record_from_json(record_to_json(record));
  RUNNER_CHECK(back.has_value());
  runner::expect_eq(back->session_id, record.session_id);
}

}  // namespace
}  // namespace perch_record

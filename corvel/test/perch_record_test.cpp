#include "perch_record.h"

#include <gtest/gtest.h>

namespace corvel {
namespace {

constexpr const char* NORMAL_RECORD_JSON =
    R"({"corvel_id":"testbird","pid":999999,"mode":"listen","started":"2026-01-01T00:00:00Z",)"
    R"("session_id":"test-session","state":"listener"})";

TEST(PerchRecordTest, WritesTheOneLineFormatWithMembersInOrder) {
  PerchRecord record;
  record.corvel_id = "testbird";
  record.pid = 999999;
  record.started = "2026-01-01T00:00:00Z";
  record.session_id = "test-session";
  EXPECT_EQ(record_to_json(record), NORMAL_RECORD_JSON);
}

TEST(PerchRecordTest, ReadsTheOneLineFormat) {
  const auto record = record_from_json(NORMAL_RECORD_JSON);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->corvel_id, "testbird");
  EXPECT_EQ(record->pid, 999999);
  EXPECT_EQ(record->mode, "listen");
  EXPECT_EQ(record->started, "2026-01-01T00:00:00Z");
  EXPECT_EQ(record->session_id, "test-session");
  EXPECT_FALSE(record->is_worker());
}

TEST(PerchRecordTest, ToleratesMissingOddAndExtraMembers) {
  const auto record = record_from_json(
      "{\n  \"state\": \"working\",\n  \"pid\": 12.5,\n  \"session_id\": 7,\n  \"extra\": [1]\n}");
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(record->is_worker());
  EXPECT_EQ(record->pid, 0);
  EXPECT_EQ(record->session_id, "");
  EXPECT_EQ(record->corvel_id, "");
}

TEST(PerchRecordTest, RefusesWhatIsNotAnObject) {
  for (const char* text : {"", "[]", "\"x\"", "{\"corvel_id\":"}) {
    EXPECT_FALSE(record_from_json(text).has_value()) << text;
  }
}

TEST(PerchRecordTest, EscapesStringsSoTheyReadBack) {
  PerchRecord record;
  record.corvel_id = "a";
  record.session_id = "odd \"session\"\n\\id";
  const auto back = record_from_json(record_to_json(record));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->session_id, record.session_id);
}

}  // namespace
}  // namespace corvel

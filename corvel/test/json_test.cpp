/*
 * Checks the JSON reader and the quoting that goes with it. parse_json gives a tree of values, or
 * nothing if any part of the text is malformed; member and string_member then look up entries by
 * name. The last test sends a string through json_quote and back through the parser, so the two
 * must agree on every escape used.
 */
#include "json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvel {
namespace {

TEST(JsonTest, ReadsTheHostsHookInputAndSkipsWhatItDoesNotNeed) {
  const auto document = parse_json(
      R"( {"transcript":{"entries":[1,-2.5e3,true,false,null,{"x":[]}]},"session_id":"s-1",)"
      R"("cwd":"C:\\work","note":"tab\tquote\" \u00e9 \ud83d\ude00"} )");
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->string_member("session_id"), "s-1");
  EXPECT_EQ(document->string_member("cwd"), "C:\\work");
  EXPECT_EQ(document->string_member("note"), "tab\tquote\" \xc3\xa9 \xf0\x9f\x98\x80");
  const JsonValue* entries = document->member("transcript")->member("entries");
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(entries->items.size(), 6u);
  // Numbers keep the text they were written with, so nothing is rounded while reading.
  EXPECT_EQ(entries->items[1].text, "-2.5e3");
  // A member of another type gives no string, and a missing member gives a null pointer.
  EXPECT_FALSE(document->string_member("transcript").has_value());
  EXPECT_EQ(document->member("missing"), nullptr);
}

TEST(JsonTest, RefusesMalformedDocuments) {
  const std::vector<std::string> texts = {"",
                                          "{",
                                          "{\"a\":}",
                                          "{\"a\" 1}",
                                          "{\"a\":1,}",
                                          "[1,]",
                                          "{\"a\":01}",
                                          "{\"a\":1.}",
                                          "\"unterminated",
                                          "{\"a\":\"bad \\q escape\"}",
                                          "{\"a\":\"\\ud800 lone\"}",
                                          "{\"a\":\"raw\nnewline\"}",
                                          "{} {}",
                                          "tru",
                                          "{'a':1}",
                                          std::string(100, '[')};
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_json(text).has_value());
  }
}

TEST(JsonTest, QuotedTextReadsBackUnchanged) {
  // Holds a quote, a backslash, control characters and a two-byte UTF-8 character, which must all
  // come back as the same bytes.
  const std::string text = "plain \"quoted\" back\\slash\nnew\x01line\t\xc3\xa9";
  const auto document = parse_json("{\"v\":" + json_quote(text) + "}");
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->string_member("v"), text);
}

}  // namespace
}  // namespace corvel

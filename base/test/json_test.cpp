/*
 * Runs parse_json over a realistic document, a table of broken ones and strings with surrogate
 * escapes, then feeds the output of json_quote back into it. A refused document comes back as an
 * empty optional, so the tests check has_value before they read members. Strict reading is the
 * default, and LoneSurrogate::REPLACE as second argument asks for the lenient one.
 */
#include <gtest/gtest.h>

#include "base/json.h"

#include <string>
#include <vector>

namespace base {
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
  // A number keeps its spelling from the source, so nothing is lost to rounding.
  EXPECT_EQ(entries->items[1].text, "-2.5e3");
  // A member that exists but is no string gives an empty optional, while member() returns a null
  // pointer for a name that is absent.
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

// Lenient reading turns a surrogate without its partner into U+FFFD and reads on; strict reading
// refuses the document. Both read a proper pair as one code point.
TEST(JsonTest, LoneSurrogatesAreRefusedOrReplaced) {
  struct Case {
    const char* escaped;
    const char* replaced;
  };
  const Case cases[] = {
      {R"(\ud800)", "\xef\xbf\xbd"},
      {R"(\udc00x)", "\xef\xbf\xbdx"},
      {R"(\ud800\u0041)",
       "\xef\xbf\xbd"
       "A"},
      {R"(\ud800\ud800\udc00)", "\xef\xbf\xbd\xf0\x90\x80\x80"},
      {R"(a\ud83d\n)", "a\xef\xbf\xbd\n"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("{\"v\":\"") + c.escaped + "\"}";
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_json(text).has_value());
    const auto lenient = parse_json(text, LoneSurrogate::REPLACE);
    ASSERT_TRUE(lenient.has_value());
    EXPECT_EQ(lenient->string_member("v"), c.replaced);
  }
  const auto pair = parse_json(R"({"v":"\ud83d\ude00"})", LoneSurrogate::REPLACE);
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(pair->string_member("v"), "\xf0\x9f\x98\x80");
}

TEST(JsonTest, QuotedTextReadsBackUnchanged) {
  const std::string text = "plain \"quoted\" back\\slash\nnew\x01line\t\xc3\xa9";
  const auto document = parse_json("{\"v\":" + json_quote(text) + "}");
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->string_member("v"), text);
}

}  // namespace
}  // namespace base

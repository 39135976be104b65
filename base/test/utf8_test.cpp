// UTF-8 validation and lossy decoding, at the edges of well-formed UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"

namespace base {
namespace {

const std::string REPLACEMENT = "\xEF\xBF\xBD";

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::string lossy;  // what lossy_utf8 makes of the bytes
};

// Each maximal ill-formed subsequence (the longest start of a sequence that could still have
// been completed) becomes exactly one U+FFFD.
const Utf8Case UTF8_CASES[] = {
    {"empty", "", ""},
    {"ascii", "plain text\n", "plain text\n"},
    {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
     "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"stray continuation byte", "a\x80z", "a" + REPLACEMENT + "z"},
    {"bytes that never occur", "\xC0\xC1\xF5\xFF",
     REPLACEMENT + REPLACEMENT + REPLACEMENT + REPLACEMENT},
    {"overlong two bytes", "\xC0\xAF", REPLACEMENT + REPLACEMENT},
    {"overlong three bytes", "\xE0\x80\xAF", REPLACEMENT + REPLACEMENT + REPLACEMENT},
    {"surrogate", "\xED\xA0\x80", REPLACEMENT + REPLACEMENT + REPLACEMENT},
    {"past U+10FFFF", "\xF4\x90\x80\x80", REPLACEMENT + REPLACEMENT + REPLACEMENT + REPLACEMENT},
    {"truncated four bytes", "\xF0\x9F\x98z", REPLACEMENT + "z"},
    {"truncated at the end", "ok\xE2\x82", "ok" + REPLACEMENT},
    {"lead byte before a lead byte", "\xC3\xC3\xA9", REPLACEMENT + "\xC3\xA9"},
};

TEST(Utf8Test, ValidatesAndDecodesLossily) {
  for (const Utf8Case& c : UTF8_CASES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lossy_utf8(c.bytes), c.lossy);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.lossy);
    EXPECT_TRUE(is_valid_utf8(lossy_utf8(c.bytes)));
  }
}

}  // namespace
}  // namespace base

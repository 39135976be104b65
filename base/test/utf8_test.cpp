// UTF-8 validation, lossy decoding and encoding, at the edges of well-formed UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <utility>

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

struct EncodingCase {
  const char* name;
  std::u16string units;
  std::string bytes;  // what utf8_of_utf16 makes of the units
  bool valid;         // whether those bytes are valid UTF-8
};

// A lone surrogate keeps a pattern of bytes of its own, so that two texts never come out alike
// and a validator refuses it.
const EncodingCase ENCODING_CASES[] = {
    {"empty", u"", "", true},
    {"one, two and three bytes", u"a\u00e9\u20ac", "a\xC3\xA9\xE2\x82\xAC", true},
    {"a pair", u"\U0001F600", "\xF0\x9F\x98\x80", true},
    {"the highest pair", u"\U0010FFFF", "\xF4\x8F\xBF\xBF", true},
    {"a lone high surrogate", std::u16string(1, char16_t{0xD800}), "\xED\xA0\x80", false},
    {"a low surrogate first", std::u16string{char16_t{0xDC00}, char16_t{0xD800}},
     "\xED\xB0\x80\xED\xA0\x80", false},
    {"a high surrogate at the end", std::u16string{u'x', char16_t{0xDBFF}}, "x\xED\xAF\xBF", false},
};

TEST(Utf8Test, EncodesUtf16KeepingLoneSurrogates) {
  for (const EncodingCase& c : ENCODING_CASES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_of_utf16(c.units), c.bytes);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  }
}

TEST(Utf8Test, EncodesCodePointsPastUnicodeInLongerPatterns) {
  const std::pair<char32_t, std::string> cases[] = {
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, "\xF4\x90\x80\x80"},
      {0x200000, "\xF8\x88\x80\x80\x80"},
      {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
      {0xFFFFFFFF, "\xFE\x83\xBF\xBF\xBF\xBF\xBF"},
  };
  for (const auto& [code, bytes] : cases) {
    std::string out;
    append_utf8(out, code);
    EXPECT_EQ(out, bytes) << std::hex << static_cast<unsigned long>(code);
  }
}

}  // namespace
}  // namespace base

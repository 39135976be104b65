// UTF-8 and UTF-16 at the Windows API: exact both ways for well-formed text, U+FFFD for what is
// not.
#include <gtest/gtest.h>

#include <string>

#include "base/wide_text.h"

namespace base {
namespace {

struct WideCase {
  const char* name;
  std::string utf8;
  std::wstring wide;
};

// The pair is given as two units, D83D and DE00, the form UTF-16 has for U+1F600. The embedded
// zero needs an explicit length of 3, since a string built from the pointer alone would end at the
// zero.
const WideCase ROUND_TRIPS[] = {
    {"empty", "", L""},
    {"ascii", "C:\\work\\a.txt", L"C:\\work\\a.txt"},
    {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", L"\u00E9\u20AC"},
    {"outside the basic plane", "\xF0\x9F\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
    {"embedded zero", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
};

TEST(WideTextTest, WellFormedTextRoundTrips) {
  for (const WideCase& c : ROUND_TRIPS) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wide_from_utf8(c.utf8), c.wide);
    EXPECT_EQ(utf8_from_wide(c.wide), c.utf8);
  }
}

TEST(WideTextTest, IllFormedInputBecomesReplacementCharacters) {
  const WideCase cases[] = {
      {"stray continuation byte", "a\x80z", L"a\uFFFDz"},
      {"byte that never occurs", "\xFF", L"\uFFFD"},
  };
  for (const WideCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wide_from_utf8(c.utf8), c.wide);
  }
  EXPECT_EQ(utf8_from_wide(std::wstring{L'a', wchar_t(0xD800), L'z'}), "a\xEF\xBF\xBDz");
  EXPECT_EQ(utf8_from_wide(std::wstring{wchar_t(0xDC00)}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace base

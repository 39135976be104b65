// Text helpers: lossy UTF-8 and quoting.
#include <gtest/gtest.h>

#include "util/text.h"

namespace runner {
namespace {

TEST(LossyUtf8, ReplacesEachMaximalIllFormedSubpart) {
  EXPECT_EQ(lossy_utf8("plain\n"), "plain\n");
  EXPECT_EQ(lossy_utf8("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(lossy_utf8("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A truncated three-byte sequence is one maximal subpart: one replacement.
  EXPECT_EQ(lossy_utf8("\xE2\x82"
                       "x"),
            "\xEF\xBF\xBD"
            "x");
  // Surrogates and overlong forms are ill-formed from their first byte on.
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(lossy_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));
  EXPECT_TRUE(is_valid_utf8("\xF4\x8F\xBF\xBF"));
}

TEST(Quoted, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(quoted("a\"b\\c\nd\te\x1b"), "\"a\\\"b\\\\c\\nd\\te\\x1b\"");
}

}  // namespace
}  // namespace runner

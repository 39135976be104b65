/*
 * Checks how doubles and nanosecond durations become decimal text without an exponent. Tables fix
 * the text of chosen values, among them the zeros, NaN and infinity, which are written as "0". A
 * seeded random run then tests two properties that no table can cover: the text reads back as the
 * same double, and one digit fewer would not. The duration tests compare the shortest form with
 * one of a fixed number of decimals.
 */
#include "util/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace runner {
namespace {

using std::chrono::nanoseconds;

struct DecimalCase {
  double value;
  const char* text;
};

TEST(ShortestDecimal, WritesPlainShortestForms) {
  const DecimalCase cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {2.0, "2"},
      {1.5, "1.5"},
      {0.0421, "0.0421"},
      {1e-9, "0.000000001"},
      {123456.789, "123456.789"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-1.5, "-1.5"},
      {100.0, "100"},
      {1e21, "1000000000000000000000"},
      // The double nearest 1e23 is 99999999999999991611392; one significant digit reads it back.
      {1e23, "100000000000000000000000"},
      {123456789012345678.0, "123456789012345680"},
      {0.5321, "0.5321"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const DecimalCase& c : cases) EXPECT_EQ(shortest_decimal(c.value), c.text) << c.text;
}

TEST(ShortestDecimal, WritesTheExtremesWithoutExponent) {
  EXPECT_EQ(shortest_decimal(5e-324), "0." + std::string(323, '0') + "5");
  EXPECT_EQ(shortest_decimal(DBL_MAX), "17976931348623157" + std::string(292, '0'));
}

// Counts digits from the first nonzero one, ignoring sign and point. "0.0421" gives the digits
// "00421", so 5 - 2 = 3. Without a point, trailing zeros are dropped: "100" counts as 1. Text with
// no nonzero digit gives 0.
int significant_digits(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  std::size_t first = digits.find_first_not_of('0');
  std::size_t last = digits.find_last_not_of('0');
  if (first == std::string::npos) return 0;
  // Trailing zeros of a whole number are placeholders, not significant digits.
  if (text.find('.') == std::string::npos) return static_cast<int>(last - first + 1);
  return static_cast<int>(digits.size() - first);
}

TEST(ShortestDecimal, RandomValuesReadBackWithNoShorterForm) {
  std::mt19937_64 random(20240601);
  std::uniform_int_distribution<int> exponent(-40, 40);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  for (int i = 0; i < 20000; ++i) {
    double value = mantissa(random) * std::pow(10.0, exponent(random));
    // One value in four is the double just below a number of three decimals, a neighbour that
    // needs many digits to tell apart. Small values round to 0 and stay 0, for which the shorter
    // form is not tried.
    if (i % 4 == 0) value = std::nextafter(std::round(value * 1000) / 1000, 0.0);
    std::string text = shortest_decimal(value);
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    int digits = significant_digits(text);
    if (digits > 1) {
      // The correctly rounded value with one digit fewer must not read back as the same double.
      char shorter[64];
      // The precision counts digits after the point and one more stands before it, so digits - 2
      // prints digits - 1 of them. The check for more than one digit keeps it from going negative.
      std::snprintf(shorter, sizeof shorter, "%.*e", digits - 2, value);
      ASSERT_NE(std::strtod(shorter, nullptr), value) << text << " vs " << shorter;
    }
  }
}

struct SecondsCase {
  nanoseconds duration;
  const char* shortest;
  const char* three_decimals;
};

TEST(DurationText, SecondsInShortestAndFixedForms) {
  const SecondsCase cases[] = {
      {nanoseconds(0), "0", "0.000"},
      {nanoseconds(1'000'000'000), "1", "1.000"},
      {nanoseconds(2'000'000'000), "2", "2.000"},
      {nanoseconds(1'500'000'000), "1.5", "1.500"},
      {nanoseconds(42'100'000), "0.0421", "0.042"},
      {nanoseconds(532'100'000), "0.5321", "0.532"},
      {nanoseconds(1), "0.000000001", "0.000"},
      {nanoseconds(123'456'789'000'000), "123456.789", "123456.789"},
      {nanoseconds(999'999'999), "0.999999999", "1.000"},
  };
  for (const SecondsCase& c : cases) {
    EXPECT_EQ(shortest_seconds(c.duration), c.shortest) << c.shortest;
    // The fixed form rounds instead of cutting: 0.999999999 becomes "1.000".
    EXPECT_EQ(fixed_decimal_seconds(c.duration, 3), c.three_decimals) << c.shortest;
  }
}

TEST(DurationText, SecondsAreWholeSecondsPlusNanosecondsOverABillion) {
  nanoseconds duration(86'400'123'456'789);
  EXPECT_EQ(duration_seconds(duration), 86400.0 + 123456789 / 1e9);
  EXPECT_EQ(fixed_decimal_seconds(nanoseconds(1'234'567'890), 2), "1.23");
}

}  // namespace
}  // namespace runner

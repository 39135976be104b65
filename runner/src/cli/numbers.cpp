/*
 * Parses unsigned decimals against a caller's upper bound and words the reasons for failure.
 */
#include "cli/numbers.h"

namespace runner {

std::string_view error_text(NumberError error) {
  switch (error) {
    case NumberError::empty:
      return "cannot parse integer from empty string";
    case NumberError::invalid_digit:
      return "invalid digit found in string";
    case NumberError::too_large:
      // Leaves the switch for the shared return below, so every path returns a text.
      break;
  }
  return "number too large to fit in target type";
}

std::variant<std::uint64_t, NumberError> parse_unsigned(std::string_view text, std::uint64_t max) {
  if (text.empty()) return NumberError::empty;
  if (text.front() == '+') {
    text.remove_prefix(1);
    // A sign alone is a word without digits, not an empty one.
    if (text.empty()) return NumberError::invalid_digit;
  }
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return NumberError::invalid_digit;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so `value` never wraps. With max 255 and value 25, digit 5 passes
    // (250 / 10 = 25) and digit 6 fails (249 / 10 = 24). `max` must be at least 9, or `max -
    // digit` could wrap.
    if (value > (max - digit) / 10) return NumberError::too_large;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace runner

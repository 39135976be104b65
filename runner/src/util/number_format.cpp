#include "util/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace runner {
namespace {

// Lays out the significant digits `digits` (no point, no sign) so that `point` of them stand
// before the decimal point; `point` may be negative or beyond the digits.
std::string plain_layout(std::string_view digits, long point) {
  auto size = static_cast<long>(digits.size());
  if (point <= 0)
    return "0." + std::string(static_cast<std::size_t>(-point), '0') + std::string(digits);
  if (point >= size)
    return std::string(digits) + std::string(static_cast<std::size_t>(point - size), '0');
  auto split = static_cast<std::size_t>(point);
  return std::string(digits.substr(0, split)) + "." + std::string(digits.substr(split));
}

}  // namespace

std::string shortest_decimal(double value) {
  if (!std::isfinite(value) || value == 0) return "0";
  // The shortest scientific form carries the fewest significant digits that round-trip; the
  // plain layout only moves the point. (A shortest *fixed* form may instead print the exact
  // integer value of a large double, which has more significant digits.)
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                    std::chars_format::scientific);
  if (error != std::errc()) return "0";
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  long exponent = 0;
  std::string_view exponent_text = text.substr(e + 1);
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits.push_back(c);
  std::string plain = plain_layout(digits, exponent + 1);
  return value < 0 ? "-" + plain : plain;
}

double duration_seconds(std::chrono::nanoseconds duration) {
  long long count = duration.count();
  long long whole = count / 1'000'000'000;
  long long nanos = count % 1'000'000'000;
  return static_cast<double>(whole) + static_cast<double>(nanos) / 1e9;
}

std::string shortest_seconds(std::chrono::nanoseconds duration) {
  return shortest_decimal(duration_seconds(duration));
}

std::string fixed_decimal_seconds(std::chrono::nanoseconds duration, int decimals) {
  char buffer[64];
  int size = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, duration_seconds(duration));
  if (size < 0) return "0";
  return std::string(buffer, static_cast<std::size_t>(size) < sizeof buffer
                                 ? static_cast<std::size_t>(size)
                                 : sizeof buffer - 1);
}

}  // namespace runner

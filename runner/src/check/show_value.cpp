#include "runner/show_value.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "check/text_escape.h"

namespace runner::detail {

std::string quoted_text(std::string_view text) {
  return '"' + escaped(text, EscapeStyle{}) + '"';
}

std::string quoted_char(char c) {
  EscapeStyle style;
  style.quote = '\'';
  return '\'' + escaped(std::string_view(&c, 1), style) + '\'';
}

template <class Float>
std::string shortest_text(Float value) {
  // Room for the longest form of any of the three types, exponent and sign included.
  char buffer[128];
  std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string float_text(float value) {
  return shortest_text(value);
}

std::string float_text(double value) {
  return shortest_text(value);
}

std::string float_text(long double value) {
  return shortest_text(value);
}

std::string hex_bytes(const void* data, std::size_t size) {
  constexpr char digits[] = "0123456789abcdef";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    if (i != 0) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xf];
  }
  return out;
}

std::string empty_value_text(const std::type_info& type) {
  // Compared by identity rather than by name: the library's name for it varies.
  if (type == typeid(std::nullopt_t)) return "nullopt";
  return type_name(type);
}

}  // namespace runner::detail

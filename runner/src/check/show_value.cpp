#include "runner/show_value.h"

#include <charconv>
#include <cstdint>

namespace runner::detail {
namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

std::string hex_escape(unsigned char byte) {
  return std::string("\\x") + HEX_DIGITS[byte >> 4] + HEX_DIGITS[byte & 0xf];
}

// The escape of an ASCII byte inside quotes of `quote`, or "" when it stands for itself.
std::string ascii_escape(unsigned char byte, char quote) {
  switch (byte) {
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\0':
      return "\\0";
    default:
      break;
  }
  if (byte == static_cast<unsigned char>(quote)) return std::string("\\") + quote;
  if (byte < 0x20 || byte == 0x7f) return hex_escape(byte);
  return "";
}

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when it is not one
// (a stray continuation byte, a truncated, overlong or surrogate sequence, or beyond U+10FFFF).
std::size_t utf8_sequence_length(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  std::size_t length = lead < 0xc2 ? 0 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : lead < 0xf5 ? 4 : 0;
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
  }
  // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
  if (lead == 0xe0 && byte(1) < 0xa0) return 0;
  if (lead == 0xed && byte(1) >= 0xa0) return 0;
  if (lead == 0xf0 && byte(1) < 0x90) return 0;
  if (lead == 0xf4 && byte(1) >= 0x90) return 0;
  return length;
}

std::string quoted(std::string_view text, char quote) {
  std::string out(1, quote);
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      std::string escape = ascii_escape(byte, quote);
      if (escape.empty()) {
        out += static_cast<char>(byte);
      } else {
        out += escape;
      }
      ++i;
    } else if (std::size_t length = utf8_sequence_length(text.substr(i)); length != 0) {
      out += text.substr(i, length);
      i += length;
    } else {
      out += hex_escape(byte);
      ++i;
    }
  }
  return out + quote;
}

}  // namespace

std::string quoted_text(std::string_view text) {
  return quoted(text, '"');
}

std::string quoted_char(char c) {
  return quoted(std::string_view(&c, 1), '\'');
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
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    if (i != 0) out += ' ';
    out += HEX_DIGITS[bytes[i] >> 4];
    out += HEX_DIGITS[bytes[i] & 0xf];
  }
  return out;
}

}  // namespace runner::detail

#include "check/text_escape.h"

#include <string>

#include "base/utf8.h"

namespace runner::detail {
namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

std::string hex_escape(unsigned char byte) {
  return std::string("\\x") + HEX_DIGITS[byte >> 4] + HEX_DIGITS[byte & 0xf];
}

// The escape of an ASCII byte in the style, or "" when it stands for itself.
std::string ascii_escape(unsigned char byte, const EscapeStyle& style) {
  switch (byte) {
    case '\\':
      return style.escape_backslash ? "\\\\" : "";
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
  if (style.quote != '\0' && byte == static_cast<unsigned char>(style.quote)) {
    return std::string("\\") + style.quote;
  }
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

// The character a valid UTF-8 sequence of `length` bytes encodes.
char32_t decoded(std::string_view sequence, std::size_t length) {
  auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(sequence[i]));
  };
  char32_t code = byte(0) & (0x7fU >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(i) & 0x3fU);
  return code;
}

// Characters a terminal acts on rather than shows: the C1 controls (some terminals take
// U+009B as the start of an escape sequence), the controls that reorder text shown from right
// to left, which can make a value read as another, and the separators that break a line.
bool acts_on_terminal(char32_t code) {
  return (code >= 0x80 && code <= 0x9f) || code == 0x61c || code == 0x200e || code == 0x200f ||
         (code >= 0x2028 && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
}

std::string unicode_escape(char32_t code) {
  std::string out = "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += HEX_DIGITS[(code >> shift) & 0xf];
  return out;
}

}  // namespace

std::string utf8_of(const char16_t* units, std::size_t size) {
  return base::utf8_of_utf16(std::u16string_view(units, size));
}

std::string utf8_of(const char32_t* units, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i) base::append_utf8(out, units[i]);
  return out;
}

std::string wide_utf8(const wchar_t* units, std::size_t size) {
  if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
    std::u16string copy(size, u'\0');
    for (std::size_t i = 0; i < size; ++i) copy[i] = static_cast<char16_t>(units[i]);
    return utf8_of(copy.data(), copy.size());
  } else {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) base::append_utf8(out, static_cast<char32_t>(units[i]));
    return out;
  }
}

ShownPiece shown_piece(std::string_view text, std::size_t offset, const EscapeStyle& style) {
  auto byte = static_cast<unsigned char>(text[offset]);
  if (byte < 0x80) {
    std::string escape = ascii_escape(byte, style);
    if (escape.empty()) return {std::string(1, static_cast<char>(byte)), 1, 1};
    std::size_t width = escape.size();
    return {std::move(escape), 1, width};
  }
  if (!style.ascii_only) {
    if (std::size_t length = utf8_sequence_length(text.substr(offset)); length != 0) {
      if (char32_t code = decoded(text.substr(offset), length); acts_on_terminal(code)) {
        return {unicode_escape(code), length, 6};
      }
      return {std::string(text.substr(offset, length)), length, 1};
    }
  }
  return {hex_escape(byte), 1, 4};
}

std::string escaped(std::string_view text, const EscapeStyle& style) {
  std::string out;
  for (std::size_t offset = 0; offset < text.size();) {
    ShownPiece piece = shown_piece(text, offset, style);
    out += piece.shown;
    offset += piece.size;
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t offset = 0; offset < text.size();) {
    if (static_cast<unsigned char>(text[offset]) < 0x80) {
      ++offset;
    } else if (std::size_t length = utf8_sequence_length(text.substr(offset)); length != 0) {
      offset += length;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace runner::detail

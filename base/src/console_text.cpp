/*
 * Decodes UTF-8 byte by byte into UTF-16 and passes the result to the console. The decoder's state
 * outlives each call, so a sequence cut between two writes is completed by the later one, and
 * finishing turns a remainder into U+FFFD. Both writer calls clear and refill one shared buffer
 * before handing it to write_units.
 */
#include "base/console_text.h"

namespace base {
namespace {

constexpr char16_t REPLACEMENT = u'\uFFFD';

// Above U+FFFF this makes a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give 0xD83D
// and low ten bits 0xDE00.
void append_code_point(char32_t code_point, std::u16string& text) {
  if (code_point < 0x10000) {
    text += static_cast<char16_t>(code_point);
    return;
  }
  code_point -= 0x10000;
  text += static_cast<char16_t>(0xD800 + (code_point >> 10));
  text += static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
}

}  // namespace

void Utf8PieceDecoder::decode(std::string_view bytes, std::u16string& text) {
  text.reserve(text.size() + bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (needed_ != 0) {
      if (byte >= low_ && byte <= high_) {
        code_point_ = (code_point_ << 6) | (byte & 0x3Fu);
        // Only the byte right after the lead can have a narrowed range; later ones take the full
        // 80 to BF.
        low_ = 0x80, high_ = 0xBF;
        if (--needed_ == 0) append_code_point(code_point_, text);
        continue;
      }
      // The sequence so far is the maximal ill-formed part; this byte starts afresh.
      text += REPLACEMENT;
      needed_ = 0;
      low_ = 0x80, high_ = 0xBF;
    }
    if (byte < 0x80) {
      text += static_cast<char16_t>(byte);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      needed_ = 1, code_point_ = byte & 0x1Fu;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      needed_ = 2, code_point_ = byte & 0x0Fu;
      if (byte == 0xE0) low_ = 0xA0;
      if (byte == 0xED) high_ = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      needed_ = 3, code_point_ = byte & 0x07u;
      if (byte == 0xF0) low_ = 0x90;
      if (byte == 0xF4) high_ = 0x8F;
    } else {
      text += REPLACEMENT;
    }
  }
}

void Utf8PieceDecoder::finish(std::u16string& text) {
  if (needed_ == 0) return;
  text += REPLACEMENT;
  needed_ = 0;
  low_ = 0x80, high_ = 0xBF;
}

std::optional<OsError> ConsoleWriter::write(std::string_view bytes) {
  units_.clear();
  decoder_.decode(bytes, units_);
  return write_units(units_);
}

std::optional<OsError> ConsoleWriter::finish() {
  units_.clear();
  decoder_.finish(units_);
  return write_units(units_);
}

}  // namespace base

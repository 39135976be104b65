/*
 * Builds text for display: byte strings in escaped quotes, and source positions.
 */
#include "util/text.h"

#include <cstdio>

namespace runner {
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // Unsigned, because where char is signed, bytes from 0x80 up would be negative and pass the
    // "below 0x20" test.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        // Escape (0x1B) becomes "\x1b"; bytes from 0x80 up are copied unchanged, which keeps UTF-8
        // sequences whole.
        if (c < 0x20 || c == 0x7F) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
          out += buffer;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string source_position(std::string_view path, unsigned line, unsigned column) {
  return std::string(path) + ":" + std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace runner

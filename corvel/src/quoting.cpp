/*
 * Works byte by byte, so a two-byte UTF-8 character becomes two escapes.
 */
#include "quoting.h"

#include <cstdio>

namespace corvel {

std::string display_quoted(std::string_view text) {
  std::string result = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Escaping backslash and quote as well keeps the result unambiguous.
    if (byte >= 0x20 && byte < 0x7f && c != '\\' && c != '\'') {
      result += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      result += escape;
    }
  }
  return result + "'";
}

}  // namespace corvel

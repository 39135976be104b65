#include "util/text.h"

#include <cstdio>

namespace runner {
namespace {

// Length of the well-formed prefix of a UTF-8 sequence starting at `s[i]`: the whole sequence
// when `complete` is set on return, else the maximal subpart that an ill-formed one starts with.
std::size_t sequence_length(std::string_view s, std::size_t i, bool& complete) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i);
  complete = false;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // the range allowed for the second byte
  if (lead < 0x80) {
    complete = true;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  std::size_t len = 1;
  for (; len < need; ++len) {
    if (i + len >= s.size()) return len;
    unsigned char c = byte(i + len);
    bool ok = len == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return len;
  }
  complete = true;
  return need;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    bool complete;
    i += sequence_length(bytes, i, complete);
    if (!complete) return false;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    bool complete;
    std::size_t len = sequence_length(bytes, i, complete);
    if (complete) {
      out.append(bytes.substr(i, len));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += len;
  }
  return out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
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

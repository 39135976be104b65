#include "base/utf8.h"

namespace base {
namespace {

struct Utf8Scan {
  std::size_t length;  // of the well-formed sequence, or of the maximal ill-formed subpart
  bool valid;
};

// Looks at the UTF-8 sequence that starts `bytes` (which is not empty). Only the first trailing
// byte has a range narrower than 80..BF, which rules out overlong forms, surrogates and code
// points past U+10FFFF.
Utf8Scan scan_utf8(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return {1, true};
  std::size_t trail = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t k = 1; k <= trail; ++k) {
    if (k >= bytes.size() || at(k) < low || at(k) > high) return {k, false};
    low = 0x80, high = 0xBF;
  }
  return {trail + 1, true};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const Utf8Scan scan = scan_utf8(bytes);
    if (!scan.valid) return false;
    bytes.remove_prefix(scan.length);
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8Scan scan = scan_utf8(bytes);
    text.append(scan.valid ? bytes.substr(0, scan.length) : "\xEF\xBF\xBD");
    bytes.remove_prefix(scan.length);
  }
  return text;
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
    return;
  }
  int length = code < 0x800        ? 2
               : code < 0x10000    ? 3
               : code < 0x200000   ? 4
               : code < 0x4000000  ? 5
               : code < 0x80000000 ? 6
                                   : 7;
  // The lead byte: `length` ones, a zero, then the highest bits (none for seven bytes).
  char32_t lead = (0xffU << (8 - length)) & 0xffU;
  if (length < 7) lead |= code >> (6 * (length - 1));
  out += static_cast<char>(lead);
  for (int i = length - 1; i > 0; --i) {
    out += static_cast<char>(0x80 | ((code >> (6 * (i - 1))) & 0x3f));
  }
}

std::string utf8_of_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t code = units[i];
    if (code >= 0xd800 && code < 0xdc00 && i + 1 < units.size() && units[i + 1] >= 0xdc00 &&
        units[i + 1] < 0xe000) {
      code = 0x10000 + ((code - 0xd800) << 10) + (units[i + 1] - 0xdc00);
      ++i;
    }
    append_utf8(out, code);
  }
  return out;
}

}  // namespace base

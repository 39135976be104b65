// The suite's UTF-8 reading: well-formedness and the lossy decoding of the tool's output.
#include "support/utf8_text.h"

#include <cstddef>

namespace native_corvel {
namespace {

struct Utf8Scan {
  std::size_t length;  // of the well-formed sequence, or of the maximal ill-formed subpart
  bool valid;
};

// Looks at the UTF-8 sequence that starts `bytes` (which is not empty).
Utf8Scan scan_utf8(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return {1, true};
  std::size_t trail = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the first trailing byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
  } else if (lead == 0xE0) {
    trail = 2, low = 0xA0;
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    trail = 2;
  } else if (lead == 0xED) {
    trail = 2, high = 0x9F;
  } else if (lead == 0xF0) {
    trail = 3, low = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    trail = 3;
  } else if (lead == 0xF4) {
    trail = 3, high = 0x8F;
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
    Utf8Scan scan = scan_utf8(bytes);
    if (!scan.valid) return false;
    bytes.remove_prefix(scan.length);
  }
  return true;
}

std::string lossy_text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    Utf8Scan scan = scan_utf8(bytes);
    if (scan.valid) {
      text.append(bytes.substr(0, scan.length));
    } else {
      text.append("\xEF\xBF\xBD");
    }
    bytes.remove_prefix(scan.length);
  }
  return text;
}

}  // namespace native_corvel

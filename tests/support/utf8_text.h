// Reading the tool's output as text: its streams are bytes, which the checks and failure
// messages show as UTF-8 with the ill-formed parts replaced.
#pragma once

#include <base/utf8.h>

#include <string>
#include <string_view>

namespace native_corvel {

// The bytes as UTF-8 text, each maximal ill-formed subsequence replaced by one U+FFFD.
inline std::string lossy_text(std::string_view bytes) {
  return base::lossy_utf8(bytes);
}

}  // namespace native_corvel

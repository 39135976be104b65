// UTF-8 validation and lossy decoding of byte strings.
#pragma once

#include <string>
#include <string_view>

namespace base {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` decoded as UTF-8, each maximal ill-formed subsequence replaced by one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace base

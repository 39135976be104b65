// Reading the tool's output as text: its streams are bytes, which the checks and failure
// messages show as UTF-8 with the ill-formed parts replaced.
#pragma once

#include <string>
#include <string_view>

namespace native_corvel {

// Whether the bytes are well-formed UTF-8 throughout.
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal ill-formed subsequence replaced by one U+FFFD.
std::string lossy_text(std::string_view bytes);

}  // namespace native_corvel

// UTF-8 validation, lossy decoding of byte strings, and UTF-8 from code points and UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace base {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` decoded as UTF-8, each maximal ill-formed subsequence replaced by one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Appends `code` in UTF-8's pattern of bytes. A surrogate or a value past U+10FFFF takes the
// same pattern (up to seven bytes), which no valid UTF-8 holds: nothing is lost, and a validator
// refuses it.
void append_utf8(std::string& out, char32_t code);

// UTF-8 of UTF-16 code units; a lone surrogate keeps its own pattern of bytes (see append_utf8),
// so two different texts never come out alike.
std::string utf8_of_utf16(std::u16string_view units);

}  // namespace base

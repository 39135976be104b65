// Conversions between UTF-8 and the UTF-16 of the Windows API; built only for Windows.
#pragma once

#include <string>
#include <string_view>

namespace base {

// `text` as UTF-16; ill-formed bytes become U+FFFD.
std::wstring wide_from_utf8(std::string_view text);

// `wide` as UTF-8; unpaired surrogates become U+FFFD.
std::string utf8_from_wide(std::wstring_view wide);

}  // namespace base

// Conversions between UTF-8 and the UTF-16 of the Windows API, shared by the -win32 files only.
#pragma once

#include <string>
#include <string_view>

namespace corvel {

// UTF-8 text as UTF-16; invalid bytes become replacement characters.
std::wstring wide_from_utf8(std::string_view text);

// UTF-16 text as UTF-8; unpaired surrogates become replacement characters.
std::string utf8_from_wide(std::wstring_view text);

}  // namespace corvel

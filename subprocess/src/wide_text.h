// UTF-8 and UTF-16 at the boundary of the Windows API (used by the -win32 sources only).
#pragma once

#include <string>
#include <string_view>

namespace subprocess::detail {

std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);

}  // namespace subprocess::detail

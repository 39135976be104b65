#pragma once

#include <string>
#include <string_view>

namespace corvel {

// text in single quotes, with control characters and bytes outside printable ASCII escaped,
// so that whatever a user passed can be shown in an error message safely.
std::string display_quoted(std::string_view text);

// The current time in UTC as "YYYY-MM-DDTHH:MM:SSZ".
std::string utc_timestamp();

// A fresh random identifier of 16 hexadecimal digits.
std::string random_hex_id();

}  // namespace corvel

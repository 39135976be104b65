// Quoting of text that came from outside (arguments, names) for error messages.
#pragma once

#include <string>
#include <string_view>

namespace corvel {

// text in single quotes, with control characters and bytes outside printable ASCII escaped,
// so that whatever a user passed can be shown in an error message safely.
std::string display_quoted(std::string_view text);

}  // namespace corvel

// How output errors describe an error of the operating system.
#pragma once

#include <string>

namespace runner {

// The description of the OS error `code` as output errors show it:
// "<message> (os error <code>)".
std::string os_error_text(int code);

}  // namespace runner

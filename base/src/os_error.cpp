/*
 * Formats a given errno value, or the latest system error, together with its number.
 */
#include <cstring>
#include <string>

#include "base/os_error.h"

namespace base {

std::string errno_display(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

std::string last_error_display() {
  return error_display(last_os_error());
}

}  // namespace base

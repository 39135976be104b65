/*
 * Joins the C library's message for an error code with its number.
 */
#include "util/os_error_text.h"

#include <cstring>

namespace runner {

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace runner

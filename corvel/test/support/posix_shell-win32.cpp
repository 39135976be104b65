/*
 * Gives no launcher, whatever the snippet, so callers must check.
 */
#include "support/posix_shell.h"

namespace corvel::testing {

std::optional<Launcher> posix_shell(const std::string&) {
  return std::nullopt;
}

}  // namespace corvel::testing

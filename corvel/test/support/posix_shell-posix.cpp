/*
 * Passes the snippet to /bin/sh as its -c command.
 */
#include "support/posix_shell.h"

namespace corvel::testing {

std::optional<Launcher> posix_shell(const std::string& snippet) {
  return Launcher{"/bin/sh", "-c", snippet};
}

}  // namespace corvel::testing

// Launching corvel through a POSIX shell snippet in the tests (where there is a shell).
#pragma once

#include <optional>
#include <string>

#include "support/child_process.h"

namespace corvel::testing {

// A launcher that runs the shell snippet before corvel, where "$0" is corvel's path and "$@"
// its arguments (the snippet ends with exec "$0" "$@"). Nothing where there is no POSIX shell
// (Windows); the test then reports a skip.
std::optional<Launcher> posix_shell(const std::string& snippet);

}  // namespace corvel::testing

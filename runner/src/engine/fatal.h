// Fatal runner errors: bad environment settings, a thread that cannot start, a broken clock.
#pragma once

#include <stdexcept>
#include <string_view>

#include "runner/runner.h"

namespace runner {

// Thrown by fatal(); runner_main turns it into exit status 101.
class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Prints `message` as a failure report of the calling (main) thread on standard error, then
// throws FatalError.
[[noreturn]] void fatal(std::string_view message, SourceLocation where = SourceLocation::current());

}  // namespace runner

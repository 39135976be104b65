// How long this process has existed, for a deadline that counts from the process's start, as a
// test engine that started it counts.
#pragma once

#include <chrono>

namespace runner {

// The time since the system created this process, or zero when the system cannot tell (the
// caller then counts from now, which only makes its deadline later).
std::chrono::nanoseconds process_age();

}  // namespace runner

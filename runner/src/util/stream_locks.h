// The locks held while writing to the process's standard output and standard error.
#pragma once

#include <mutex>

namespace runner {

// Held while writing through to standard output or standard error, so that reports and tests
// writing at once do not interleave within a write, and so that the unrecoverable-failure hook
// can stop all other output. Never destroyed: threads left running at exit may still write.
std::mutex& stdout_mutex();
std::mutex& stderr_mutex();

}  // namespace runner

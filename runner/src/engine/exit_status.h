// The exit status of a run or listing that failed.
#pragma once

namespace runner {

// Some selected test failed, the command line was rejected, or a fatal error ended the run.
inline constexpr int FAILURE_EXIT_STATUS = 101;

}  // namespace runner

// The run itself, below the command line: runner_main parses options, then comes here.
#pragma once

#include <span>

#include "engine/runner_options.h"
#include "runner/runner.h"

namespace runner {

inline constexpr int FAILURE_EXIT_STATUS = 101;
inline constexpr int SLOW_TEST_SECONDS = 60;

// Lists or runs the registry with `options` and returns the exit status (0 or 101), by the same
// path as runner_main after its parse (the same process setup). Output errors print "error: io
// error when listing tests: …" and fatal errors their report. No TESTRUN_* setting is read:
// the settings are those `options` carries (see RunnerOptions).
int run_with_options(const RunnerOptions& options, std::span<const TestEntry* const> registry);

}  // namespace runner

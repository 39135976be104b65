// The entries of the command line's run: runner_main (declared in runner/runner.h) and
// run_with_options, for a program that fills the options itself.
#pragma once

#include <span>

#include "engine/runner_options.h"
#include "runner/runner.h"

namespace runner {

// Lists or runs the registry with `options` and returns the exit status (0 or 101), by the same
// path as runner_main after its parse (the same process setup). Output errors print "error: io
// error when listing tests: …" and fatal errors their report. No TESTRUN_* setting is read:
// the settings are those `options` carries (see RunnerOptions).
int run_with_options(const RunnerOptions& options, std::span<const TestEntry* const> registry);

}  // namespace runner

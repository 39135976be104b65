// Running one test on the calling thread, with its output captured; in the isolated mode the
// thread runs the test in a child process and waits for it.
#pragma once

#include <cstddef>

#include "engine/runner_options.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

// Runs the test `entry` on the calling thread and returns its result, with `id` as its
// position. An ignored test (the entry's flag, or a run that runs no tests) is not run. With the
// isolated mode on (see runs_isolated), or for an entry that needs a process of its own, the
// test runs in a child process of this program, which the calling thread starts and waits
// for. Throws what preparing the child throws.
CompletedTest run_test_here(const RunnerOptions& options, std::size_t id, const TestEntry& entry);

// Measures a benchmark entry on the calling thread.
CompletedTest run_benchmark(const RunnerOptions& options, std::size_t id, const TestEntry& entry);

// The stack size of the threads that run tests: TESTRUN_MIN_STACK bytes, else 2 MiB.
std::size_t test_stack_size(const RunnerOptions& options);

}  // namespace runner

// How many tests run at once.
#pragma once

#include <cstddef>

#include "engine/runner_options.h"
#include "runner/runner.h"

namespace runner {

// TESTRUN_THREADS, else the processors available; a bad setting is fatal.
std::size_t default_thread_count();
// --test-threads when given, else default_thread_count().
std::size_t effective_thread_count(const RunnerOptions& options);

}  // namespace runner

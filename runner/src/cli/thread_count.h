// How many tests run at once.
#pragma once

#include <cstddef>

#include "engine/runner_options.h"
#include "runner/runner.h"

namespace runner {

// --test-threads when given, else TESTRUN_THREADS (options.threads_setting) when set, else the
// processors available. A malformed TESTRUN_THREADS is fatal here, where the count is needed.
std::size_t effective_thread_count(const RunnerOptions& options);

}  // namespace runner

// Running one test: on a thread of its own named after it, with its output captured.
#pragma once

#include <memory>

#include "engine/channel.h"
#include "engine/runner_options.h"
#include "platform/platform.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

using ResultChannel = Channel<CompletedTest>;

// Sends an Ignored result at once when `force_ignore` or the entry's ignore flag is set;
// otherwise starts the test's thread (or, when the system refuses a thread for lack of
// resources, runs the test on the calling thread). Returns the thread, if one was started.
std::unique_ptr<OsThread> run_one(const RunnerOptions& options, bool force_ignore, std::size_t id,
                                  const TestEntry& entry,
                                  const std::shared_ptr<ResultChannel>& channel);

// Measures a benchmark entry on the calling thread.
CompletedTest run_benchmark(const RunnerOptions& options, std::size_t id, const TestEntry& entry);

// The stack size of test threads: TESTRUN_MIN_STACK bytes, else 2 MiB.
std::size_t test_stack_size();

}  // namespace runner

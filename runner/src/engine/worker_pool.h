// The tests of a run on a fixed set of worker threads, started once per run and reused from one
// test to the next.
#pragma once

#include <cstddef>
#include <span>

#include "engine/run_events.h"
#include "engine/runner_options.h"
#include "engine/select.h"

namespace runner {

// How a queue of tests runs on the workers.
struct WorkerSettings {
  // How many tests run at once: one worker thread each (fewer when the queue is shorter).
  std::size_t thread_count = 1;
  // Each worker's stack, and room beyond it for a crash handler (start_os_thread).
  std::size_t stack_size = 0;
  // Whether a test running for slow_test_limit() is reported (TestSlow).
  bool notice_slow = false;
};

// Runs `queue` in order, test i with id i, delivering each test's TestStarted before it runs and
// its TestFinished after it, to `sink`, in the order a main thread that starts the next test
// after each result would: the first `thread_count` starts, then per result, the result and the
// start of the test that takes its worker. A worker delivers the events of its own tests (under
// one lock, so that they never overlap), so a run needs no wake-up of the calling thread per
// test; the calling thread waits for the end and delivers the slow-test notices. Each test runs
// to its end on one worker, which carries the test's name (the thread's operating-system name
// and display name) while it runs. A test that leaves thread-local state behind leaves it to the
// next test of its worker.
//
// With fail-fast, the first failing result stops the run: no test starts after it, nothing more
// is delivered, and the tests still running are abandoned (their workers detach and end when
// their tests do). Returns false when fail-fast stopped the run. Rethrows, on the calling thread,
// what a delivery or a test's preparation threw (the run stops the same way). When the system
// refuses a worker thread for lack of resources, the calling thread does that worker's share.
bool run_on_workers(const RunnerOptions& options, std::span<const SelectedTest> queue,
                    const WorkerSettings& settings, EventSink& sink);

}  // namespace runner

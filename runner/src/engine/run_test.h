// Running one test: on a thread of its own named after it, with its output captured; in the
// isolated mode that thread runs the test in a child process and waits for it.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/channel.h"
#include "engine/runner_options.h"
#include "platform/os_thread.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

// Carries the ids of tests whose result is ready, in the order they became ready.
using DoneChannel = Channel<std::size_t>;

class TestJob;

// One test started: on a thread of its own, or, when the system refuses a thread for lack of
// resources, run to the end on the calling thread; an ignored test (the entry's flag or
// `force_ignore`) is not run and its Ignored result is ready at once. Everything the test's
// thread needs is made, and later freed, by the calling thread, so a test that allocates
// nothing runs on a thread that allocates nothing. With the isolated mode on (see
// runs_isolated) the test's thread starts this program as a child process that runs the one
// test, and waits for it; ignored tests still get no child.
class StartedTest {
 public:
  // When `done` is set, `id` is sent on it once the result is ready; otherwise join() is the
  // wait for the result. Threads get `stack_size` bytes of stack.
  StartedTest(const RunnerOptions& options, bool force_ignore, std::size_t stack_size,
              std::size_t id, const TestEntry& entry, std::shared_ptr<DoneChannel> done);
  // A test still running is abandoned: its thread detaches and frees what it needs when done.
  ~StartedTest();
  StartedTest(const StartedTest&) = delete;
  StartedTest& operator=(const StartedTest&) = delete;

  // Waits for the test's thread (if any) to end; the result is ready after it.
  void join();
  // The result, once it is ready (after join(), or once the id came on `done`); only once.
  CompletedTest take_result();
  const TestEntry& entry() const;

 private:
  TestJob* job_;
  OsThread thread_;
};

// Measures a benchmark entry on the calling thread.
CompletedTest run_benchmark(const RunnerOptions& options, std::size_t id, const TestEntry& entry);

// The stack size of test threads: TESTRUN_MIN_STACK bytes, else 2 MiB.
std::size_t test_stack_size(const RunnerOptions& options);

}  // namespace runner

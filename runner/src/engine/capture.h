// Per-thread capture of what tests write to std::cout, std::cerr and std::clog, through the
// test context each thread works for.
#pragma once

#include <mutex>

#include "engine/test_context.h"
#include "util/stream_locks.h"

namespace runner {

// Routes std::cout, std::cerr and std::clog through buffers that write into the capture of
// the calling thread's test context when it has one that captures, and through to the
// process's streams otherwise. Installed once per process and never removed, so that threads
// left running at exit stay safe.
void install_capture_streams();

// The calling thread's test context (nullptr: none), and replacing it. The thread does not own
// its context: whoever sets it keeps it alive while it is set. Neither call allocates, and the
// thread's record of it needs no clean-up at thread exit, so a test thread that only sets
// and clears its context never touches the allocator.
TestContext* thread_context();
void set_thread_context(TestContext* context);

// A std::terminate handler that first empties the dying thread's capture onto standard
// output, so a test's output is not lost when the process is about to end.
void install_terminate_hook();
void remove_terminate_hook();

}  // namespace runner

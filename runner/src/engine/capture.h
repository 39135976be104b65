// Per-thread capture of what tests write to std::cout, std::cerr and std::clog, through the
// test context each thread works for.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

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

// Marks a test's context as live for as long as the test runs on the calling thread, so that
// a process about to end can still tell what the test wrote (running_outputs). Neither
// allocates: the mark is linked into the list of live tests in place.
class LiveCapture {
 public:
  LiveCapture(TestContext& context, const char* test_name);
  ~LiveCapture();
  LiveCapture(const LiveCapture&) = delete;
  LiveCapture& operator=(const LiveCapture&) = delete;

 private:
  friend struct RunningOutputs;
  TestContext& context_;
  const char* test_name_;
  LiveCapture* previous_ = nullptr;
  LiveCapture* next_ = nullptr;
};

struct TestOutput {
  std::string test_name;
  std::string output;
};

// What each live test that captures has written so far, taken from its capture (so that it is
// shown once), in the order the tests started. For a process about to end: a capture whose
// lock stays held for `patience` (by a thread that crashed inside it) is left out.
std::vector<TestOutput> running_outputs(std::chrono::milliseconds patience);

// A std::terminate handler that first empties the dying thread's capture onto standard
// output, so a test's output is not lost when the process is about to end.
void install_terminate_hook();
void remove_terminate_hook();

}  // namespace runner

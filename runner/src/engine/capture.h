// Per-thread capture of what tests write to std::cout, std::cerr and std::clog.
#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace runner {

// One test's captured output; threads that share a capture append under its lock. Always
// owned by a std::shared_ptr, so that a thread's capture can be handed to helper threads.
class CaptureSink : public std::enable_shared_from_this<CaptureSink> {
 public:
  std::mutex mutex;
  std::string bytes;
  std::string copy() {
    std::lock_guard<std::mutex> lock(mutex);
    return bytes;
  }
  // What was captured so far, leaving the capture empty.
  std::string take() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::move(bytes);
  }
};

// Routes std::cout, std::cerr and std::clog through buffers that write into the calling
// thread's capture when it has one and through to the process's streams otherwise. Installed
// once per process and never removed, so that threads left running at exit stay safe.
void install_capture_streams();

// The calling thread's capture (nullptr: none), and replacing it. The thread does not own its
// capture: whoever sets it keeps it alive while it is set. Neither call allocates, and the
// thread's record of it needs no clean-up at thread exit, so a test thread that only sets
// and clears its capture never touches the allocator.
CaptureSink* thread_capture();
void set_thread_capture(CaptureSink* sink);

// Held while writing through to standard output or standard error, so that the
// unrecoverable-failure hook can stop all other output.
std::mutex& stdout_mutex();
std::mutex& stderr_mutex();

// A std::terminate handler that first empties the dying thread's capture onto standard
// output, so a test's output is not lost when the process is about to end.
void install_terminate_hook();
void remove_terminate_hook();

}  // namespace runner

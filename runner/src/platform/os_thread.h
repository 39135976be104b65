// Threads of the operating system's own: started with a chosen stack size and no allocation,
// named, and told apart by the kernel's id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace runner {

// The kernel's id of the calling thread.
std::uint64_t current_os_thread_id();
// Sets the operating system's name of the calling thread (cut to the platform's limit). Makes
// no allocation on POSIX systems.
void set_os_thread_name(const char* name);
// The operating system's name of the calling thread, or nullopt when the system cannot tell it
// (Windows before 10 1607).
std::optional<std::string> current_os_thread_name();

// Why start_os_thread failed: too many threads for now, or any other reason.
enum class SpawnError { none, would_block, other };

// What a thread started by start_os_thread runs. It must stay alive until run() returns.
class ThreadTask {
 public:
  virtual void run() = 0;

 protected:
  ~ThreadTask() = default;
};

// A started thread, or none (default-constructed, moved from, or joined). join() waits for it
// to end; a thread not joined is detached when its OsThread goes away, and runs on.
class OsThread {
 public:
  OsThread() = default;
  OsThread(OsThread&& other) noexcept
      : handle_(other.handle_), started_(std::exchange(other.started_, false)) {}
  OsThread& operator=(OsThread&& other) noexcept {
    if (this != &other) {
      detach();
      handle_ = other.handle_;
      started_ = std::exchange(other.started_, false);
    }
    return *this;
  }
  ~OsThread() { detach(); }
  void join();
  explicit operator bool() const { return started_; }

 private:
  friend OsThread start_os_thread(ThreadTask& task, std::size_t stack_size, SpawnError& error,
                                  std::string& error_text);
  explicit OsThread(std::uintptr_t handle) : handle_(handle), started_(true) {}
  void detach();
  std::uintptr_t handle_ = 0;  // the pthread_t or the HANDLE
  bool started_ = false;
};

// Starts `task.run()` on a new thread with `stack_size` bytes of stack, and room beyond them
// where a crash handler can run after the stack overflowed (POSIX: an alternate signal stack;
// Windows: a stack guarantee). Nothing is allocated
// on the heap for the new thread (the task is the caller's), and the new thread allocates
// nothing before calling run(). On failure returns an empty OsThread with the reason in
// `error` and the system's text in `error_text`.
OsThread start_os_thread(ThreadTask& task, std::size_t stack_size, SpawnError& error,
                         std::string& error_text);

}  // namespace runner

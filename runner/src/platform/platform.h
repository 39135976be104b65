// What the runner needs from the operating system, beyond the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace runner {

// The kernel's id of the calling thread.
std::uint64_t current_os_thread_id();
// Sets the operating system's name of the calling thread (cut to the platform's limit).
void set_os_thread_name(const std::string& name);
// Logical processors available to this process, or 1 when that cannot be told.
std::size_t available_processors();
// Makes standard output and standard error write bytes as given (no line-end translation), so
// every format's output is the same on every platform.
void use_binary_output();
// Creates or truncates the file at the UTF-8 `path` for writing bytes; nullptr with errno set
// on failure.
std::FILE* open_for_writing(const std::string& path);
// Whether standard output is a terminal (on Windows: a console, or an MSYS/Cygwin pty pipe).
bool stdout_is_terminal();

// A started thread; join() waits for it to end.
class OsThread {
 public:
  virtual ~OsThread() = default;
  virtual void join() = 0;
};

enum class SpawnError { none, would_block, other };

// Starts `body` on a new thread with `stack_size` bytes of stack. On failure returns nullptr
// with the reason in `error` and the system's text in `error_text`.
std::unique_ptr<OsThread> start_os_thread(std::function<void()> body, std::size_t stack_size,
                                          SpawnError& error, std::string& error_text);

}  // namespace runner

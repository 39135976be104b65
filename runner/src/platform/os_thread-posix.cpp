#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "base/os_error.h"
#include "platform/os_thread.h"

namespace runner {

std::uint64_t current_os_thread_id() {
  return static_cast<std::uint64_t>(syscall(SYS_gettid));
}

void set_os_thread_name(const char* name) {
  // The kernel keeps 15 bytes of a thread's name and a NUL; longer names are cut (in a buffer
  // on the stack: the test thread that calls this has allocated nothing yet, and should not).
  constexpr std::size_t KERNEL_NAME_BYTES = 15;
  char cut[KERNEL_NAME_BYTES + 1] = {};
  std::strncpy(cut, name, KERNEL_NAME_BYTES);
  pthread_setname_np(pthread_self(), cut);
}

std::optional<std::string> current_os_thread_name() {
  char name[64] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return std::nullopt;
  return std::string(name);
}

namespace {

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t), "a pthread_t fits an OsThread handle");

pthread_t pthread_of(std::uintptr_t handle) {
  pthread_t thread;
  std::memcpy(&thread, &handle, sizeof thread);
  return thread;
}

// Room for a crash handler on a thread whose own stack has overflowed: enough for the few
// calls a signal handler makes, with a margin for the dynamic loader on first use.
constexpr std::size_t ALTERNATE_STACK_BYTES = 64 * 1024;

void* thread_main(void* task) {
  // The alternate signal stack is carved from the top of the thread's own stack, so starting
  // a thread still allocates nothing: an overflow runs into the guard page at the other end,
  // leaving this frame (and with it the alternate stack) intact.
  alignas(16) char alternate[ALTERNATE_STACK_BYTES];
  stack_t own{};
  own.ss_sp = alternate;
  own.ss_size = sizeof alternate;
  stack_t previous{};
  bool installed = sigaltstack(&own, &previous) == 0;
  static_cast<ThreadTask*>(task)->run();
  if (installed) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
  return nullptr;
}

}  // namespace

void OsThread::join() {
  if (started_) pthread_join(pthread_of(handle_), nullptr);
  started_ = false;
}

void OsThread::detach() {
  if (started_) pthread_detach(pthread_of(handle_));
  started_ = false;
}

OsThread start_os_thread(ThreadTask& task, std::size_t stack_size, SpawnError& error,
                         std::string& error_text) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  const auto minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
  if (stack_size < minimum) stack_size = minimum;
  stack_size += ALTERNATE_STACK_BYTES;  // what thread_main takes for the alternate stack
  pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, thread_main, &task);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    error = rc == EAGAIN ? SpawnError::would_block : SpawnError::other;
    error_text = base::errno_display(rc);
    return OsThread();
  }
  error = SpawnError::none;
  std::uintptr_t handle = 0;
  std::memcpy(&handle, &thread, sizeof thread);
  return OsThread(handle);
}

}  // namespace runner

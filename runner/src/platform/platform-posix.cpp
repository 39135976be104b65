/*
 * Answers the runner's questions about threads, processors and the terminal through POSIX and
 * Linux calls, and starts threads with a chosen stack size. start_os_thread() puts the body on the
 * heap and hands it to thread_main(), which frees it after running it; the caller gets a
 * PosixThread to wait with.
 */
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "report/stdout_writer.h"
#include "runner/runner.h"
#include "util/os_error_text.h"

namespace runner {

std::uint64_t current_os_thread_id() {
  return static_cast<std::uint64_t>(syscall(SYS_gettid));
}

void set_os_thread_name(const std::string& name) {
  // The kernel keeps 15 bytes of a thread's name; longer names are cut.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::size_t available_processors() {
  cpu_set_t set;
  // The affinity mask comes first: a process pinned to 2 of 8 processors gets 2. The online count
  // serves only when the mask cannot be read.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}

void use_binary_output() {}

std::FILE* open_for_writing(const std::string& path) {
  return std::fopen(path.c_str(), "wb");
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool stdout_is_terminal() {
  return isatty(STDOUT_FILENO) == 1;
}

namespace {

class PosixThread : public OsThread {
 public:
  explicit PosixThread(pthread_t handle) : handle_(handle) {}
  ~PosixThread() override {
    // A thread never joined is detached: it runs on, and the system frees its resources when it
    // ends.
    if (joinable_) pthread_detach(handle_);
  }
  void join() override {
    if (joinable_) pthread_join(handle_, nullptr);
    // Makes a second join() do nothing, since joining the same pthread twice is undefined.
    joinable_ = false;
  }

 private:
  pthread_t handle_;
  bool joinable_ = true;
};

void* thread_main(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}

}  // namespace

std::unique_ptr<OsThread> start_os_thread(std::function<void()> body, std::size_t stack_size,
                                          SpawnError& error, std::string& error_text) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  const auto minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
  // pthread_attr_setstacksize refuses a size below the minimum.
  if (stack_size < minimum) stack_size = minimum;
  pthread_attr_setstacksize(&attr, stack_size);
  auto* owned = new std::function<void()>(std::move(body));
  pthread_t handle;
  int rc = pthread_create(&handle, &attr, thread_main, owned);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // No thread started, so thread_main() will not free the body. The reason is in rc, as
    // pthread_create does not report through errno.
    delete owned;
    error = rc == EAGAIN ? SpawnError::would_block : SpawnError::other;
    error_text = os_error_text(rc);
    return nullptr;
  }
  error = SpawnError::none;
  return std::make_unique<PosixThread>(handle);
}

}  // namespace runner

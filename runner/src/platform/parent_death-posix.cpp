#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/parent_death.h"

#if defined(__linux__)
#include <sys/prctl.h>
#else
#include <chrono>
#include <thread>
#endif

namespace runner {
namespace {

[[noreturn]] void die_with_parent() {
  // As the parent-death signal ends it: nothing is left that would read a status.
  ::kill(::getpid(), SIGKILL);
  _exit(1);
}

// Once the parent is gone, this process belongs to another (init or a subreaper).
void watch_parent(pid_t parent) {
#if defined(__linux__)
  // The signal goes when the thread that started this process ends: the runner's thread that
  // starts a child waits for it to end, so that thread ends only with the run.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return;
  // The parent may have ended before the signal was asked for, which then never comes.
  if (getppid() != parent) die_with_parent();
#else
  if (getppid() != parent) die_with_parent();
  std::thread([parent] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (getppid() != parent) die_with_parent();
    }
  }).detach();
#endif
}

}  // namespace

std::string own_process_number() {
  return std::to_string(::getpid());
}

void end_with_parent() {
  const char* text = std::getenv(ENV_PARENT_PROCESS);
  if (text == nullptr) return;
  std::string_view digits(text);
  long long number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  const bool valid = error == std::errc() && end == digits.data() + digits.size() && number > 1;
  ::unsetenv(ENV_PARENT_PROCESS);
  if (valid) watch_parent(static_cast<pid_t>(number));
}

}  // namespace runner

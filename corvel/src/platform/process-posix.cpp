#include "platform/process.h"

#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace corvel {

Pid current_pid() {
  return static_cast<Pid>(::getpid());
}

Pid parent_pid() {
  return static_cast<Pid>(::getppid());
}

bool process_alive(Pid pid) {
  // Zero and negative numbers address process groups in kill(); they never name one process.
  if (pid <= 0 || static_cast<Pid>(static_cast<pid_t>(pid)) != pid) return false;
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno != ESRCH;
}

}  // namespace corvel

// How a child process of the isolated mode ended, in the words of a Crashed outcome, and how
// it is started so that it ends with the run.
#pragma once

#include <optional>
#include <string>

#include "subprocess/subprocess.h"

namespace runner {

// "terminated by signal 11 (SIGSEGV)" or "terminated by exception 0xc0000005 (access
// violation)" when `status` is a crash on this platform; nullopt for an ordinary exit code.
std::optional<std::string> crash_text(const subprocess::ExitStatus& status);

// Whether a child gets a process group of its own. POSIX: no, so that a signal to the run's
// group (Ctrl-C, a harness's timeout) reaches the children too. Windows: yes, a job that ends
// the children when the run's process ends.
bool child_in_own_group();

}  // namespace runner

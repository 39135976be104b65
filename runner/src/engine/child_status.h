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

// Whether a child gets a group of its own (POSIX: a process group; Windows: a job that also
// ends the children when the run's process ends): on both, so that what a test leaves running
// can be ended with it, and the run ends its children itself when it is ended (a signal to the
// run's process group, such as Ctrl-C, then reaches the run alone, which reports first).
bool child_in_own_group();

}  // namespace runner

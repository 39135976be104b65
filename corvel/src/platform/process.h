// Process numbers: this process, its parent, and whether a process still runs.
#pragma once

#include <cstdint>

namespace corvel {

// A process number as the operating system reports it.
using Pid = std::int64_t;

// The number of the running process.
Pid current_pid();

// The number of the process that started this one (the caller of a command).
Pid parent_pid();

// False only when no process with this number exists; a process that exists but belongs to
// someone else still counts as alive, and so does any number that cannot be checked.
bool process_alive(Pid pid);

}  // namespace corvel

// Tying a child process of the run to the run's own process, so that a child never outlives the
// run however the run ends (a kill that no handler sees included).
#pragma once

#include <string>

namespace runner {

// Set in a child's environment by its parent: the parent's process number.
inline constexpr const char* ENV_PARENT_PROCESS = "TESTRUN_PARENT_PROCESS";

// This process's number, as the value of ENV_PARENT_PROCESS for the children it starts.
std::string own_process_number();

// In a child started with ENV_PARENT_PROCESS: arranges for this process to be killed when its
// parent ends, and ends it at once when the parent has ended already. Removes the variable, so
// that processes this one starts do not take the parent for theirs. Linux: a parent-death
// signal; other POSIX systems: a thread that watches for the change of parent; Windows: nothing
// to do, since the job the parent puts each child in ends it when the parent's handle closes.
// Call it before starting threads.
void end_with_parent();

}  // namespace runner

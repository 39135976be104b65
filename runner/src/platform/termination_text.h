// The words for a process ended by the platform's kind of crash, shared by the crash handling
// of a run and by the isolated mode's judgement of its children.
#pragma once

#include <cstdint>
#include <string>

namespace runner {

// POSIX, `code` a signal number: "terminated by signal 11 (SIGSEGV)". Windows, `code` an
// exception code: "terminated by exception 0xc0000005 (access violation)". A code without a
// known name is given as the number alone.
std::string termination_text(std::uint32_t code);

}  // namespace runner

// MSYS and Cygwin terminals (mintty and others) give programs a named pipe in place of a
// console; its name tells such a pipe from any other.
#pragma once

#include <string_view>

namespace runner {

// Whether `name`, as the system reports a pipe's name, is a terminal's pipe:
// \msys-HEX-ptyN-to-master or \cygwin-HEX-ptyN-to-master (or -from-master, the other direction).
bool is_pty_pipe_name(std::wstring_view name);

}  // namespace runner

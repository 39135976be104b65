// Whether standard output goes to a terminal, which decides automatic colour.
#pragma once

namespace runner {

// Whether standard output is a terminal (on Windows: a console, or an MSYS/Cygwin pty pipe).
bool stdout_is_terminal();

}  // namespace runner

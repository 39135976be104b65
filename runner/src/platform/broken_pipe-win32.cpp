#include "platform/broken_pipe.h"

namespace runner {

// Windows has no such signal: the write fails (ERROR_NO_DATA) and the C library reports it.
void report_broken_pipes_as_errors() {}

}  // namespace runner

// The one path by which reports reach standard output. It goes through the C stream so that
// output a test prints directly (capture off) and report output keep their order.
#pragma once

#include <string_view>

namespace runner {

// Writes all of `bytes` to standard output; throws OutputError on failure.
void stdout_write(std::string_view bytes);
// Flushes standard output; throws OutputError on failure.
void stdout_flush();
// Writes all of `bytes` to standard output, then flushes it; throws OutputError on failure.
void stdout_write_flushed(std::string_view bytes);

}  // namespace runner

// Writing all of a text to a C stream: standard output, a report file or the log file.
#pragma once

#include <cstdio>
#include <string_view>

namespace runner {

// Writes all of `bytes` to `file`, retrying interrupted writes; throws OutputError on any other
// failure.
void write_fully(std::FILE* file, std::string_view bytes);

}  // namespace runner

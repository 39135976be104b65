// File operations the log file and the engine's marker files need beyond the standard library.
#pragma once

#include <cstdio>
#include <string>

namespace runner {

// Creates or truncates the file at the UTF-8 `path` for writing bytes; nullptr with errno set
// on failure.
std::FILE* open_for_writing(const std::string& path);
// Removes the file at `path`; a missing file is not an error. Returns an empty text, or the
// system's description of the failure.
std::string remove_file(const std::string& path);

}  // namespace runner

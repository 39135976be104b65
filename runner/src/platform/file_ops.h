// File operations the report files, the log file and the engine's marker files need beyond
// the standard library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace runner {

// Creates or truncates the file at the UTF-8 `path` for writing bytes; nullptr with errno set
// on failure.
std::FILE* open_for_writing(const std::string& path);
// This process's id, to make names of temporary files that no other process uses.
std::uint64_t current_process_id();
// Moves the file `from` onto `to` in one step, replacing a file already there (both UTF-8
// paths on one volume). Returns an empty text, or the system's description of the failure.
std::string replace_file(const std::string& from, const std::string& to);
// Removes the file at `path`; a missing file is not an error. Returns as replace_file does.
std::string remove_file(const std::string& path);

}  // namespace runner

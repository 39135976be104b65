// Reading a file that other processes may rename or delete meanwhile.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace corvel {

// At most limit bytes from the start of the file at path; nothing when it cannot be opened or
// read, or is not a regular file (a symbolic link is not followed). While it is open, other
// processes may still rename, replace or delete the file (Windows would otherwise refuse them for
// as long as anyone reads).
std::optional<std::string> read_file_start(const std::filesystem::path& path, std::size_t limit);

}  // namespace corvel

// Creating folders and removing entries at any path length (on Windows beyond the 260
// characters that the standard library's calls stop at), failing with the system's own error.
#pragma once

#include <filesystem>
#include <optional>

#include "base/os_error.h"

namespace base {

// Creates dir and every missing folder above it; nothing when they all exist as folders.
std::optional<OsError> create_folders(const std::filesystem::path& dir);

// Removes the file, link or empty folder at path; nothing when it is gone (or was never there).
std::optional<OsError> remove_entry(const std::filesystem::path& path);

}  // namespace base

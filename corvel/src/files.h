// File helpers of the store: whole-file atomic writes, bounded reads, checks that do not
// follow links, and the clean-up of temporary files that ended processes left.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

// Prefix of temporary files; directory scans skip names that start with it.
inline constexpr std::string_view TEMP_PREFIX = ".tmp-";

// Replaces the file at path with bytes in one atomic step: readers see the old content or the
// new one, never a mixture. Throws std::system_error or std::filesystem::filesystem_error.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// At most limit bytes from the start of the file at path; nothing when it cannot be opened.
std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t limit);

// True when path names an existing regular file, not through a symbolic link (errors count as
// false).
bool has_file(const std::filesystem::path& path);

// True when path names an existing directory, not through a symbolic link (errors count as
// false).
bool has_directory(const std::filesystem::path& path);

// Removes the temporary files in dir that their writers left behind: those of ended processes,
// and any old enough that no writer can still be at work (process numbers are reused). Their
// names are the prefix, the writer's process number and a dash.
void remove_stale_temporaries(const std::filesystem::path& dir);

}  // namespace corvel

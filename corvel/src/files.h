// File helpers of the store: whole-file atomic writes, bounded reads, checks that do not
// follow links, and the clean-up of temporary files that ended processes left.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/dir_entries.h"

namespace corvel {

// Prefix of temporary files; directory scans skip names that start with it.
inline constexpr std::string_view TEMP_PREFIX = ".tmp-";

// A folder of the store that cannot be read, or that is not a real folder of the store. The
// command ends with its message and exit status 1.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The entries of a folder of the store; none when the folder does not exist (yet). Throws
// StoreError when it cannot be read: a folder taken for empty would hide messages or polls.
std::vector<base::DirEntry> folder_entries(const std::filesystem::path& dir);

// Throws StoreError unless dir is a real folder or does not exist: a link (on Windows also a
// junction) would lead corvel's reads, writes and removals out of the store.
void require_real_folder(const std::filesystem::path& dir);

// Creates dir and the folders above it that are missing, at any path length. Throws StoreError.
void make_folders(const std::filesystem::path& dir);

// Removes the file at path (or an empty folder), if it is there; a failure is left for the
// next look to find (a temporary file of an ended process, a stale registration).
void remove_quietly(const std::filesystem::path& path);

// Replaces the file at path with bytes in one atomic step: readers see the old content or the
// new one, never a mixture. Throws std::system_error or std::filesystem::filesystem_error.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// At most limit bytes from the start of the file at path; nothing when it cannot be opened.
std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t limit);

// True when path names an existing regular file, not through a link (errors count as false).
bool has_file(const std::filesystem::path& path);

// True when path names an existing directory, not through a link (errors count as false).
bool has_directory(const std::filesystem::path& path);

// Removes the temporary files in dir that their writers left behind: those of ended processes,
// and any old enough that no writer can still be at work (process numbers are reused). Their
// names are the prefix, the writer's process number and a dash.
void remove_stale_temporaries(const std::filesystem::path& dir);

}  // namespace corvel

// Keeping the data directory private: new files for the user only, and the check of an
// existing directory's owner and permissions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvel {

// From now on, files and directories this process creates are private to its user (POSIX:
// directories 0700, files 0600). On Windows the user-only access of the profile is inherited.
void make_new_files_private();

// Why dir must not hold the store, and how to set that right.
struct UnsafeDirectory {
  std::string problem;  // "is writable by other users", ...
  std::string fix;
};

// Checks an existing data directory: it must belong to this user and be writable by no one
// else, since whoever can write there can plant messages or links. A directory of ours that
// others may only read or enter is made private on the way. Nothing when it is safe to use (or
// does not exist yet).
std::optional<UnsafeDirectory> check_private_directory(const std::filesystem::path& dir);

}  // namespace corvel

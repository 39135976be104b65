// The entries of a folder and the kind of one entry, read without following links and with
// every error reported (a folder that cannot be read is never taken for an empty one).
#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "base/os_error.h"

namespace base {

// What a name in a folder is. A symbolic link, and on Windows any reparse point that stands for
// another name (a symbolic link, a junction, a mount point), is a link whatever it points to.
enum class EntryKind { missing, file, directory, link, other };

// One entry of a folder: its name as UTF-8 and its kind.
struct DirEntry {
  std::string name;
  EntryKind kind = EntryKind::other;
};

// Every entry of dir but "." and "..", in no particular order. Paths of any length work on
// Windows. An error while opening or reading the folder is returned instead of a partial list.
std::variant<std::vector<DirEntry>, OsError> list_directory(const std::filesystem::path& dir);

// The kind of what path names, not following a link at its last part; missing when nothing
// is there. Other errors (no permission to look, ...) are returned.
std::variant<EntryKind, OsError> entry_kind(const std::filesystem::path& path);

}  // namespace base

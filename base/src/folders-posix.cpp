/*
 * Creates folder chains from the deepest name upwards, recursing only when a parent is missing,
 * and removes single entries.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/folders.h"

namespace base {

std::optional<OsError> create_folders(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0777) == 0) return std::nullopt;
  if (errno == EEXIST) {
    struct stat info {};
    // stat follows links, so a link to a folder counts as one.
    if (::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::nullopt;
    return OsError{EEXIST};
  }
  if (errno != ENOENT || !dir.has_relative_path() || dir.parent_path() == dir) {
    return last_os_error();
  }
  if (auto error = create_folders(dir.parent_path())) return error;
  // Another process may have created it since the first try.
  if (::mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) return std::nullopt;
  return last_os_error();
}

std::optional<OsError> remove_entry(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return std::nullopt;
  // unlink refuses a folder with EISDIR or EPERM, depending on the system.
  if ((errno == EISDIR || errno == EPERM) && (::rmdir(path.c_str()) == 0 || errno == ENOENT)) {
    return std::nullopt;
  }
  return last_os_error();
}

}  // namespace base

/*
 * Creates folder chains and removes single entries through Win32 calls on extended-length paths.
 * Creation tries the full path first and climbs to the parent only when the system reports the way
 * there missing; removal picks its call by the entry's attributes.
 */
#include <windows.h>

#include "base/folders.h"
#include "base/long_path.h"

namespace base {
namespace {

bool is_folder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_missing(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

}  // namespace

std::optional<OsError> create_folders(const std::filesystem::path& dir) {
  const std::wstring path = long_path(dir).wstring();
  if (CreateDirectoryW(path.c_str(), nullptr)) return std::nullopt;
  const OsError error = last_os_error();
  if (error.code == ERROR_ALREADY_EXISTS) {
    return is_folder(path) ? std::nullopt : std::optional<OsError>(error);
  }
  const std::filesystem::path parent = dir.parent_path();
  // With only a present, a\b\c fails here with ERROR_PATH_NOT_FOUND; the recursion makes a\b and
  // the second attempt makes c. An empty parent, or one equal to dir, ends the climb.
  if (error.code != ERROR_PATH_NOT_FOUND || parent == dir || parent.empty()) return error;
  if (auto parent_error = create_folders(parent)) return parent_error;
  if (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
    return std::nullopt;
  }
  return last_os_error();
}

std::optional<OsError> remove_entry(const std::filesystem::path& path) {
  const std::wstring wide = long_path(path).wstring();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const OsError error = last_os_error();
    return is_missing(error.code) ? std::nullopt : std::optional<OsError>(error);
  }
  // A link to a folder (a junction, say) is removed as a folder; what it leads to stays.
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (folder ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str())) return std::nullopt;
  const OsError error = last_os_error();
  // The entry may disappear between the attribute lookup and the removal, which still counts as
  // removed.
  return is_missing(error.code) ? std::nullopt : std::optional<OsError>(error);
}

}  // namespace base

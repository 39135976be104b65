#include <windows.h>

#include "base/dir_entries.h"
#include "base/long_path.h"
#include "base/wide_text.h"

namespace base {
namespace {

EntryKind kind_of_attributes(DWORD attributes) {
  // Junctions and mount points are reparse points as symbolic links are: each leads elsewhere.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::other;
  return EntryKind::file;
}

}  // namespace

std::variant<std::vector<DirEntry>, OsError> list_directory(const std::filesystem::path& dir) {
  const std::wstring pattern = long_path(dir).wstring() + L"\\*";
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  std::vector<DirEntry> entries;
  if (search == INVALID_HANDLE_VALUE) {
    // No entry at all (not even "."): only the root of a drive can be so.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
    return last_os_error();
  }
  for (;;) {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") {
      entries.push_back(DirEntry{utf8_from_wide(name), kind_of_attributes(found.dwFileAttributes)});
    }
    if (!FindNextFileW(search, &found)) break;
  }
  const OsError error = last_os_error();
  FindClose(search);
  if (error.code != ERROR_NO_MORE_FILES) return error;
  return entries;
}

std::variant<EntryKind, OsError> entry_kind(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(long_path(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return kind_of_attributes(attributes);
  const OsError error = last_os_error();
  if (error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND) {
    return EntryKind::missing;
  }
  return error;
}

}  // namespace base

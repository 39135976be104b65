#include <windows.h>

#include "base/dir_entries.h"
#include "base/long_path.h"
#include "base/wide_text.h"

namespace base {
namespace {

// A reparse point that stands for another name (a symbolic link, a junction, a mount point)
// leads elsewhere; others (a file that a cloud service keeps as a placeholder, say) are the
// file or folder they seem to be.
EntryKind kind_of(DWORD attributes, DWORD reparse_tag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparse_tag)) {
    return EntryKind::link;
  }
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
      entries.push_back(
          DirEntry{utf8_from_wide(name), kind_of(found.dwFileAttributes, found.dwReserved0)});
    }
    if (!FindNextFileW(search, &found)) break;
  }
  const OsError error = last_os_error();
  FindClose(search);
  if (error.code != ERROR_NO_MORE_FILES) return error;
  return entries;
}

std::variant<EntryKind, OsError> entry_kind(const std::filesystem::path& path) {
  const std::wstring wide = long_path(path).wstring();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return kind_of(attributes, 0);
    // Only a search names the reparse tag; a point whose tag cannot be read counts as a link.
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return EntryKind::link;
    FindClose(search);
    return kind_of(found.dwFileAttributes, found.dwReserved0);
  }
  const OsError error = last_os_error();
  if (error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND) {
    return EntryKind::missing;
  }
  return error;
}

}  // namespace base

/*
 * Reads the beginning of a file through a single handle, which is closed on each path once it has
 * been opened. Failures come back as an empty optional, not as an exception.
 */
#include "platform/file_read.h"

#include <windows.h>
#include <algorithm>

#include "base/long_path.h"

namespace corvel {

std::optional<std::string> read_file_start(const std::filesystem::path& path, std::size_t limit) {
  const HANDLE file = ::CreateFileW(base::long_path(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  // Only plain files are read: a link (reparse point) is not followed out of the store.
  BY_HANDLE_FILE_INFORMATION info{};
  // The open handle is examined, not the path, so a rename in between cannot swap the file that
  // was checked.
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    ::CloseHandle(file);
    return std::nullopt;
  }
  std::string content;
  char buffer[8192];
  bool failed = false;
  while (content.size() < limit) {
    // With a limit of 10000 the reads ask for 8192 and then at most 1808 bytes.
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit - content.size()));
    DWORD got = 0;
    if (!::ReadFile(file, buffer, want, &got, nullptr)) failed = true;
    if (failed || got == 0) break;
    content.append(buffer, got);
  }
  ::CloseHandle(file);
  // A failed read discards what was gathered before it.
  if (failed) return std::nullopt;
  return content;
}

}  // namespace corvel

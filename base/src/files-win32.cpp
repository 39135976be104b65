/*
 * Writes a whole file through one handle in pieces, advancing by what the system reports as
 * written.
 */
#include <windows.h>

#include <algorithm>

#include "base/files.h"
#include "base/long_path.h"

namespace base {

std::optional<OsError> write_file(const std::filesystem::path& path, std::string_view bytes) {
  HANDLE file = CreateFileW(long_path(path).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_os_error();
  std::size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile takes a 32-bit count, so pieces stop at 1 MiB: 2.5 MiB goes out in three.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) {
      // Saved first, since CloseHandle may replace the thread's last error.
      OsError error = last_os_error();
      CloseHandle(file);
      return error;
    }
    done += written;
  }
  if (!CloseHandle(file)) return last_os_error();
  return std::nullopt;
}

}  // namespace base

/*
 * Creates uniquely named directories under the system's temporary path and writes whole files
 * through the Win32 API. Both functions hand failures back as OsError values; a failed write can
 * leave a partial file behind.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>

#include "subprocess/files.h"

namespace subprocess {
namespace {

// A name part that another process or thread is very unlikely to pick at the same moment.
std::wstring unique_suffix() {
  // Atomic, so threads asking at once get different numbers; the salt is drawn once per process.
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  return std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(salt) + L"-" +
         std::to_wstring(counter++);
}

}  // namespace

std::variant<std::filesystem::path, OsError> make_temp_dir(std::string_view prefix) {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) return last_os_error();
  const std::filesystem::path dir(std::wstring(base, length));
  // Going through char8_t makes the path constructor read the prefix as UTF-8, not in the active
  // code page.
  const std::u8string narrow_prefix(prefix.begin(), prefix.end());
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path candidate =
        dir / (std::filesystem::path(narrow_prefix).wstring() + unique_suffix());
    if (CreateDirectoryW(candidate.c_str(), nullptr)) return candidate;
    // Only a taken name is worth another suffix; the 102nd collision in a row is returned as the
    // error.
    if (GetLastError() != ERROR_ALREADY_EXISTS || attempt > 100) return last_os_error();
  }
}

std::optional<OsError> write_file(const std::filesystem::path& path, std::string_view bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_os_error();
  std::size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile counts in a DWORD, so large input goes in pieces: 2.5 MiB takes 1, 1 and 0.5.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) {
      // Read before CloseHandle, which may replace the thread's last error.
      OsError error = last_os_error();
      CloseHandle(file);
      return error;
    }
    done += written;
  }
  if (!CloseHandle(file)) return last_os_error();
  return std::nullopt;
}

}  // namespace subprocess

/*
 * Creates a new, uniquely named directory under the system's temporary path, trying further names
 * while the chosen one is taken.
 */
#include <windows.h>

#include <atomic>
#include <random>
#include <string>

#include "base/temp_dir.h"

namespace base {
namespace {

// A name part that another process or thread is very unlikely to pick at the same moment.
std::wstring unique_suffix() {
  static std::atomic<unsigned> counter{0};
  // Drawn once per process, so a reused process id still gets other names; the counter separates
  // calls within the process.
  static const unsigned salt = std::random_device{}();
  return std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(salt) + L"-" +
         std::to_wstring(counter++);
}

}  // namespace

std::variant<std::filesystem::path, OsError> make_temp_dir(std::string_view prefix) {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return last_os_error();
  const std::filesystem::path dir(std::wstring(temp, length));
  // char8_t text makes the path constructor read the prefix as UTF-8 rather than in the ANSI code
  // page.
  const std::u8string narrow_prefix(prefix.begin(), prefix.end());
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path candidate =
        dir / (std::filesystem::path(narrow_prefix).wstring() + unique_suffix());
    if (CreateDirectoryW(candidate.c_str(), nullptr)) return candidate;
    // Only a name collision is retried, and the 102nd failure (attempt 101) ends the loop.
    if (GetLastError() != ERROR_ALREADY_EXISTS || attempt > 100) return last_os_error();
  }
}

}  // namespace base

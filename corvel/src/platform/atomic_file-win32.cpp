#include "platform/atomic_file.h"

#include <windows.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "base/long_path.h"
#include "base/utf8_path.h"

namespace corvel {
namespace {

// Moving onto a file that another process has open fails with access denied (most of the time
// under Wine, now and then on Windows) even though the reader shares deletion; readers hold files
// only for a moment, so such a move is tried again for a bounded while.
constexpr auto RETRY_FOR = std::chrono::seconds(5);

[[noreturn]] void throw_last_error(DWORD code, const std::string& what) {
  throw std::system_error(static_cast<int>(code), std::system_category(), what);
}

std::string unique_suffix() {
  static std::atomic<unsigned> counter{0};
  static const unsigned long long salt = std::random_device{}();
  return std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(salt % 1000000007ULL);
}

bool write_fully(HANDLE file, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return false;
    done += written;
  }
  return true;
}

bool is_missing(const std::filesystem::path& path) {
  if (::GetFileAttributesW(base::long_path(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD code = ::GetLastError();
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

bool is_transient(DWORD code) {
  return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
         code == ERROR_LOCK_VIOLATION;
}

std::string rename_text(const std::filesystem::path& from, const std::filesystem::path& to) {
  return "cannot rename " + base::utf8_from_path(from) + " to " + base::utf8_from_path(to);
}

// Moves from to to; transient refusals are retried until RETRY_FOR has passed. Returns 0 or the
// error of the last attempt.
DWORD move_file(const std::filesystem::path& from, const std::filesystem::path& to, DWORD flags) {
  const auto deadline = std::chrono::steady_clock::now() + RETRY_FOR;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::MoveFileExW(base::long_path(from).c_str(), base::long_path(to).c_str(), flags))
      return ERROR_SUCCESS;
    const DWORD code = ::GetLastError();
    if (!is_transient(code) || is_missing(from) || std::chrono::steady_clock::now() >= deadline) {
      return code;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace

std::filesystem::path create_unique_file(const std::filesystem::path& dir, std::string_view prefix,
                                         std::string_view bytes) {
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path path = dir / (std::string(prefix) + unique_suffix());
    // Shared in every way, so that nothing another process does to the name has to wait for us.
    const HANDLE file = ::CreateFileW(base::long_path(path).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD code = ::GetLastError();
      if ((code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) && attempt < 100) continue;
      throw_last_error(code, "cannot create a file in " + base::utf8_from_path(dir));
    }
    const bool written = write_fully(file, bytes);
    const DWORD write_error = ::GetLastError();
    const bool closed = ::CloseHandle(file) != 0;
    if (!written || !closed) {
      const DWORD code = written ? ::GetLastError() : write_error;
      ::DeleteFileW(base::long_path(path).c_str());
      throw_last_error(code, "cannot write " + base::utf8_from_path(path));
    }
    return path;
  }
}

bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails instead of replacing: atomic and safe.
  const DWORD code = move_file(from, to, 0);
  if (code == ERROR_SUCCESS) return true;
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return false;
  throw_last_error(code, rename_text(from, to));
}

bool rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  const DWORD code = move_file(from, to, MOVEFILE_REPLACE_EXISTING);
  if (code == ERROR_SUCCESS) return true;
  if (is_missing(from)) return false;  // someone else moved it first
  throw_last_error(code, rename_text(from, to));
}

}  // namespace corvel

#include "platform/file_lock.h"

#include <windows.h>
#include <algorithm>
#include <system_error>

#include "base/long_path.h"
#include "base/utf8_path.h"

namespace corvel {
namespace {

[[noreturn]] void throw_lock_error(const std::string& what) {
  throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), what);
}

HANDLE as_handle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

OVERLAPPED at_offset(std::size_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  position.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  return position;
}

}  // namespace

LockedFile LockedFile::acquire(const std::filesystem::path& path) {
  // Shared in every way: the lock, not the sharing mode, keeps the holders apart, and the perch
  // directory must stay removable while someone waits here.
  const HANDLE file = ::CreateFileW(base::long_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw_lock_error("cannot open " + base::utf8_from_path(path));
  // The whole range a file can have, so the lock covers the file however it grows. The system
  // releases it when the handle closes or the process ends.
  OVERLAPPED start = at_offset(0);
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &start)) {
    const DWORD code = ::GetLastError();
    ::CloseHandle(file);
    throw std::system_error(static_cast<int>(code), std::system_category(),
                            "cannot lock " + base::utf8_from_path(path));
  }
  return LockedFile(base::OwnedHandle(reinterpret_cast<base::NativeHandle>(file)));
}

std::string LockedFile::read_all() const {
  std::string content;
  char buffer[512];
  for (;;) {
    OVERLAPPED position = at_offset(content.size());
    DWORD got = 0;
    if (!::ReadFile(as_handle(handle_.get()), buffer, sizeof buffer, &got, &position)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return content;
      throw_lock_error("cannot read a lock file");
    }
    if (got == 0) return content;
    content.append(buffer, got);
  }
}

void LockedFile::replace_all(std::string_view content) const {
  const HANDLE file = as_handle(handle_.get());
  std::size_t done = 0;
  while (done < content.size()) {
    OVERLAPPED position = at_offset(done);
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 20));
    DWORD written = 0;
    if (!::WriteFile(file, content.data() + done, chunk, &written, &position)) {
      throw_lock_error("cannot write a lock file");
    }
    done += written;
  }
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(content.size());
  if (!::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) {
    throw_lock_error("cannot write a lock file");
  }
}

}  // namespace corvel

#include <windows.h>

#include "base/wide_text.h"
#include "term/terminfo_lookup.h"

namespace runner {
namespace {

// Closes the handle however the read ends.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

bool read_up_to(HANDLE file, std::string& bytes, std::size_t limit) {
  bytes.resize(limit);
  std::size_t filled = 0;
  while (filled < limit) {
    DWORD count = 0;
    if (!ReadFile(file, bytes.data() + filled, static_cast<DWORD>(limit - filled), &count, nullptr))
      return false;
    if (count == 0) break;
    filled += count;
  }
  bytes.resize(filled);
  return true;
}

}  // namespace

std::optional<std::string> read_regular_file_start(const std::string& path, std::size_t limit) {
  // Opening a directory fails without FILE_FLAG_BACKUP_SEMANTICS; a device name ("con", "nul")
  // or a pipe opens, and its type tells it from a file on disk.
  Handle file(CreateFileW(base::wide_from_utf8(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE || GetFileType(file.get()) != FILE_TYPE_DISK)
    return std::nullopt;
  std::string bytes;
  if (!read_up_to(file.get(), bytes, limit)) return std::nullopt;
  return bytes;
}

}  // namespace runner

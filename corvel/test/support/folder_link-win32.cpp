/*
 * Makes a junction in three steps: create an empty directory, open it, and attach mount-point
 * reparse data naming the target. If a step after the first fails, the directory is removed again,
 * so no plain folder is left where a link was expected.
 */
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "base/long_path.h"
#include "base/os_error.h"
#include "support/folder_link.h"

namespace corvel::testing {
namespace {

// The mount-point reparse data of a junction: the target in the "\??\" form, then the name
// shown to users, both with their terminating null.
std::vector<char> junction_data(const std::wstring& target) {
  const std::wstring substitute = L"\\??\\" + target;
  // For the target C:\t (4 characters, 8 with the prefix) the names take (9 + 5) * 2 = 28 bytes
  // and the buffer 44. The data length is then 36, the first name has offset 0 and length 16, the
  // second offset 18 and length 8: lengths leave out the null, offsets count it.
  const std::size_t names = (substitute.size() + 1 + target.size() + 1) * sizeof(wchar_t);
  const std::size_t header = 8;   // tag, data length, reserved
  const std::size_t offsets = 8;  // the four offsets and lengths of the names
  std::vector<char> data(header + offsets + names, 0);
  auto put16 = [&](std::size_t at, std::size_t value) {
    const auto v = static_cast<unsigned short>(value);
    std::memcpy(data.data() + at, &v, 2);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(data.data(), &tag, 4);
  put16(4, offsets + names);
  put16(8, 0);
  put16(10, substitute.size() * sizeof(wchar_t));
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));
  put16(14, target.size() * sizeof(wchar_t));
  std::memcpy(data.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(data.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), target.c_str(),
              (target.size() + 1) * sizeof(wchar_t));
  return data;
}

}  // namespace

std::optional<std::string> make_folder_link(const std::filesystem::path& target,
                                            const std::filesystem::path& link) {
  std::wstring full = base::long_path(target).wstring().substr(4);  // without "\\?\"
  const std::wstring link_path = base::long_path(link).wstring();
  if (!CreateDirectoryW(link_path.c_str(), nullptr)) {
    return "cannot create " + link.string() + ": " + base::error_display(base::last_os_error());
  }
  // Backup semantics are required to open a directory at all, and the reparse flag opens the
  // directory itself rather than anything it leads to.
  const HANDLE handle =
      CreateFileW(link_path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // The error is saved first, since RemoveDirectoryW may overwrite it; the same holds for
    // CloseHandle below.
    const auto error = base::last_os_error();
    RemoveDirectoryW(link_path.c_str());
    return "cannot open " + link.string() + ": " + base::error_display(error);
  }
  auto data = junction_data(full);
  DWORD returned = 0;
  const bool made =
      DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
                      nullptr, 0, &returned, nullptr) != 0;
  const auto error = base::last_os_error();
  // The handle shares no access, so it must be closed before the directory can be removed.
  CloseHandle(handle);
  if (made) return std::nullopt;
  RemoveDirectoryW(link_path.c_str());
  return "the system makes no junction here: " + base::error_display(error);
}

}  // namespace corvel::testing

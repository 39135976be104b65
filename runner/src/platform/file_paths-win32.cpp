#include <windows.h>

#include <cctype>

#include "base/os_error.h"
#include "base/wide_text.h"
#include "platform/file_paths.h"

namespace runner {
namespace {

// The full path of `wide`, or an empty text when the system cannot make one.
std::wstring full_path(const std::wstring& wide) {
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  return full;
}

// Opened without access, only to ask about the file; links and junctions are followed, and a
// folder opens only with backup semantics.
HANDLE open_to_ask(const std::wstring& wide) {
  return CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The final path of an open file without the "\\?\" prefix that the system adds.
std::wstring final_path_of(HANDLE handle) {
  DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  DWORD size = GetFinalPathNameByHandleW(handle, nullptr, 0, flags);
  if (size == 0) return {};
  std::wstring path(size, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, path.data(), size, flags);
  if (length == 0 || length >= size) return {};
  path.resize(length);
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

// File names compare without regard to letter case.
std::string folded(const std::wstring& path) {
  std::wstring upper = path;
  if (!upper.empty()) CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  return base::utf8_from_wide(upper);
}

}  // namespace

std::optional<std::string> absolute_path(const std::string& path, std::string& error) {
  auto is_slash = [](char c) { return c == '\\' || c == '/'; };
  bool drive_absolute = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                        path[1] == ':' && is_slash(path[2]);
  bool share_or_device = path.size() >= 2 && is_slash(path[0]) && is_slash(path[1]);
  // Kept as given, as elsewhere: only a path that depends on a current folder changes.
  if (drive_absolute || share_or_device) return path;
  std::wstring full = full_path(base::wide_from_utf8(path));
  if (full.empty()) {
    error = base::last_error_display();
    return std::nullopt;
  }
  return base::utf8_from_wide(full);
}

std::optional<std::string> final_path(const std::string& path, std::string& error) {
  HANDLE handle = open_to_ask(base::wide_from_utf8(path));
  if (handle == INVALID_HANDLE_VALUE) {
    error = base::last_error_display();
    return std::nullopt;
  }
  std::wstring final = final_path_of(handle);
  if (final.empty()) error = base::last_error_display();
  CloseHandle(handle);
  if (final.empty()) return std::nullopt;
  return base::utf8_from_wide(final);
}

std::string file_identity(const std::string& path) {
  std::wstring full = full_path(base::wide_from_utf8(path));
  if (full.empty()) full = base::wide_from_utf8(path);
  HANDLE handle = open_to_ask(full);
  if (handle != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info{};
    bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    bool known = disk && GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!disk) return {};
    if (known) {
      return "file " + std::to_string(info.dwVolumeSerialNumber) + ":" +
             std::to_string(info.nFileIndexHigh) + ":" + std::to_string(info.nFileIndexLow);
    }
    return "path " + folded(full);
  }
  std::size_t slash = full.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return "path " + folded(full);
  // A drive's root keeps its back slash: "C:" alone is that drive's current folder.
  std::wstring folder_path = full.substr(0, slash);
  if (folder_path.empty() || folder_path.back() == L':') folder_path += L'\\';
  HANDLE folder = open_to_ask(folder_path);
  if (folder == INVALID_HANDLE_VALUE) return "path " + folded(full);
  std::wstring real_folder = final_path_of(folder);
  CloseHandle(folder);
  if (real_folder.empty()) return "path " + folded(full);
  if (real_folder.back() != L'\\') real_folder += L'\\';
  return "path " + folded(real_folder + full.substr(slash + 1));
}

}  // namespace runner

/*
 * Deletes and opens files through the wide-character calls, converting the UTF-8 path first.
 */
#include <windows.h>

#include <cstdio>

#include "base/wide_text.h"
#include "platform/file_ops.h"

namespace runner {
namespace {

std::string last_error_text() {
  // Read before anything else, since later calls may overwrite the thread's last error.
  DWORD code = GetLastError();
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores the address of its own buffer in `text`, hence the
  // cast; LocalFree must release it.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length != 0 ? std::wstring(text, length) : L"unknown error";
  if (text != nullptr) LocalFree(text);
  // System messages end in a line break, which would separate them from the "(os error 5)" suffix.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
    message.pop_back();
  return base::utf8_from_wide(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

std::string remove_file(const std::string& path) {
  if (DeleteFileW(base::wide_from_utf8(path).c_str())) return {};
  DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
  return last_error_text();
}

std::FILE* open_for_writing(const std::string& path) {
  return _wfopen(base::wide_from_utf8(path).c_str(), L"wb");
}

}  // namespace runner

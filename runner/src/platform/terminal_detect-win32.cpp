/*
 * Tests standard output first as a console, then as a named pipe whose name marks it as a pty.
 */
#include <windows.h>

#include <string_view>

#include "platform/pty_pipe_name.h"
#include "platform/terminal_detect.h"

namespace runner {

namespace {

bool is_msys_or_cygwin_pty(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_PIPE) return false;
  constexpr DWORD BUFFER_SIZE = sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(WCHAR);
  alignas(FILE_NAME_INFO) char buffer[BUFFER_SIZE] = {};
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer);
  // The name comes back with its length in bytes, hence the division below: 20 bytes are 10
  // characters.
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, info, BUFFER_SIZE - sizeof(WCHAR))) {
    return false;
  }
  return is_pty_pipe_name(std::wstring_view(info->FileName, info->FileNameLength / sizeof(WCHAR)));
}

}  // namespace

bool stdout_is_terminal() {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console handle, so its success is the answer and `mode`
  // goes unread.
  return GetConsoleMode(handle, &mode) != 0 || is_msys_or_cygwin_pty(handle);
}

}  // namespace runner

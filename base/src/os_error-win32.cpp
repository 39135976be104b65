/*
 * Captures the calling thread's last Win32 error and turns such codes into text. last_os_error has
 * to run before another system call overwrites the value; the rest works from the stored code.
 * error_description joins a word from the table with the system's message and the number.
 */
#include <windows.h>

#include <string>

#include "base/os_error.h"
#include "base/wide_text.h"

namespace base {
namespace {

struct ErrorKind {
  DWORD code;
  const char* word;
};

// Several codes may share one word, so the word alone does not give the code back.
constexpr ErrorKind ERROR_KINDS[] = {
    {ERROR_FILE_NOT_FOUND, "NotFound"},
    {ERROR_PATH_NOT_FOUND, "NotFound"},
    {ERROR_ACCESS_DENIED, "PermissionDenied"},
    {ERROR_ALREADY_EXISTS, "AlreadyExists"},
    {ERROR_FILE_EXISTS, "AlreadyExists"},
    {ERROR_BROKEN_PIPE, "BrokenPipe"},
    {ERROR_NO_DATA, "BrokenPipe"},
    {ERROR_DIRECTORY, "NotADirectory"},
    {ERROR_DIR_NOT_EMPTY, "DirectoryNotEmpty"},
    {ERROR_WRITE_PROTECT, "ReadOnlyFilesystem"},
    {ERROR_INVALID_PARAMETER, "InvalidInput"},
    {ERROR_TIMEOUT, "TimedOut"},
    {WAIT_TIMEOUT, "TimedOut"},
    {ERROR_DISK_FULL, "StorageFull"},
    {ERROR_HANDLE_DISK_FULL, "StorageFull"},
    {ERROR_SHARING_VIOLATION, "ResourceBusy"},
    {ERROR_LOCK_VIOLATION, "ResourceBusy"},
    {ERROR_NOT_SAME_DEVICE, "CrossesDevices"},
    {ERROR_FILENAME_EXCED_RANGE, "InvalidFilename"},
    {ERROR_INVALID_NAME, "InvalidFilename"},
    {ERROR_BAD_EXE_FORMAT, "InvalidExecutable"},
    {ERROR_NOT_ENOUGH_MEMORY, "OutOfMemory"},
    {ERROR_OUTOFMEMORY, "OutOfMemory"},
    {ERROR_CALL_NOT_IMPLEMENTED, "Unsupported"},
    {ERROR_TOO_MANY_OPEN_FILES, "TooManyOpenFiles"},
};

const char* kind_word(int code) {
  for (const ErrorKind& kind : ERROR_KINDS) {
    // OsError holds an int while the table holds DWORDs; the cast restores codes above 0x7FFFFFFF,
    // which are negative as int.
    if (kind.code == static_cast<DWORD>(code)) return kind.word;
  }
  return "Uncategorized";
}

// The system's own message for the code, without the line break it ends with.
std::string system_message(int code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
  // argument, hence the cast of a pointer to a pointer. IGNORE_INSERTS leaves placeholders such as
  // %1 alone, as no arguments are passed for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return "Unknown error " + std::to_string(code);
  std::wstring text(buffer, length);
  // The text has been copied by now; the system's buffer must be released with LocalFree.
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return utf8_from_wide(text);
}

}  // namespace

OsError last_os_error() {
  return OsError{static_cast<int>(GetLastError())};
}

std::string error_display(OsError error) {
  return system_message(error.code) + " (os error " + std::to_string(error.code) + ")";
}

bool is_not_found(OsError error) {
  return error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND;
}

// Code 5 on an English system gives "PermissionDenied: Access is denied. (os error 5)".
std::string error_description(OsError error) {
  return std::string(kind_word(error.code)) + ": " + error_display(error);
}

}  // namespace base

/*
 * Turns errno values into an OsError and then into text. last_os_error copies errno as it stands,
 * so it has to run before another library call can change it; the other functions work from the
 * stored code alone. error_description puts the table's word in front of what error_display
 * builds.
 */
#include <cerrno>
#include <string>
#include <system_error>

#include "base/os_error.h"

namespace base {
namespace {

struct ErrorKind {
  int code;
  const char* word;
};

constexpr ErrorKind ERROR_KINDS[] = {
    {ENOENT, "NotFound"},
    {EACCES, "PermissionDenied"},
    {EPERM, "PermissionDenied"},
    {EEXIST, "AlreadyExists"},
    {EINTR, "Interrupted"},
    {EPIPE, "BrokenPipe"},
    {EAGAIN, "WouldBlock"},
    {ENOTDIR, "NotADirectory"},
    {EISDIR, "IsADirectory"},
    {ENOTEMPTY, "DirectoryNotEmpty"},
    {EROFS, "ReadOnlyFilesystem"},
    {ELOOP, "FilesystemLoop"},
    {EINVAL, "InvalidInput"},
    {ETIMEDOUT, "TimedOut"},
    {ENOSPC, "StorageFull"},
    {EDQUOT, "QuotaExceeded"},
    {EFBIG, "FileTooLarge"},
    {EBUSY, "ResourceBusy"},
    {ETXTBSY, "ExecutableFileBusy"},
    {EXDEV, "CrossesDevices"},
    {ENAMETOOLONG, "InvalidFilename"},
    {E2BIG, "ArgumentListTooLong"},
    {ENOEXEC, "InvalidExecutable"},
    {ENOMEM, "OutOfMemory"},
    {ENOSYS, "Unsupported"},
    {EMFILE, "TooManyOpenFiles"},
    {ENFILE, "TooManyOpenFiles"},
};

// Scans the table in order; a code without an entry, 0 included, gets "Uncategorized", so the
// result is never null.
const char* kind_word(int code) {
  for (const ErrorKind& kind : ERROR_KINDS) {
    if (kind.code == code) return kind.word;
  }
  return "Uncategorized";
}

}  // namespace

OsError last_os_error() {
  return OsError{errno};
}

std::string error_display(OsError error) {
  return std::system_category().message(error.code) + " (os error " + std::to_string(error.code) +
         ")";
}

bool is_not_found(OsError error) {
  return error.code == ENOENT;
}

// ENOENT, which is 2 on Linux, gives "NotFound: No such file or directory (os error 2)".
std::string error_description(OsError error) {
  return std::string(kind_word(error.code)) + ": " + error_display(error);
}

}  // namespace base

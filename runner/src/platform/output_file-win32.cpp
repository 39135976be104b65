/*
 * Puts a report at its path on Windows in three steps: open() decides what the path names, write()
 * sends the bytes, commit() closes the file and moves it into place. An empty temporary_ marks a
 * device or pipe written directly, for which commit() and the destructor do no more than close.
 * Otherwise the old file stays as it was until commit() moves the finished one over it. An object
 * destroyed without commit() deletes its temporary file.
 */
#include <windows.h>

#include <optional>

#include "base/os_error.h"
#include "base/wide_text.h"
#include "platform/file_paths.h"
#include "platform/output_file.h"

namespace runner {
namespace {

constexpr int NAME_ATTEMPTS = 100;

base::NativeHandle native(HANDLE handle) {
  return reinterpret_cast<base::NativeHandle>(handle);
}

}  // namespace

std::variant<OutputFile, std::string> OutputFile::open(const std::string& path) {
  std::wstring wide = base::wide_from_utf8(path);
  std::string target = path;
  // Opened without access only to see what the path names, through links and junctions; a
  // directory opens only with backup semantics.
  HANDLE probe =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    // The type decides the way ahead: a console, NUL or a pipe is not a disk file and is written
    // in place, while a disk file is replaced by a move.
    DWORD type = GetFileType(probe);
    BY_HANDLE_FILE_INFORMATION info{};
    bool directory = type == FILE_TYPE_DISK && GetFileInformationByHandle(probe, &info) &&
                     (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    CloseHandle(probe);
    if (directory) return std::string("it is a directory");
    if (type != FILE_TYPE_DISK) {
      HANDLE device = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (device == INVALID_HANDLE_VALUE) return base::last_error_display();
      return OutputFile(base::OwnedHandle(native(device)), path, "");
    }
    // A link is never replaced: the file it leads to is, from a temporary file beside it.
    std::string error;
    std::optional<std::string> final = final_path(path, error);
    if (!final) return error;
    target = std::move(*final);
  } else {
    // Read before any other system call, which could overwrite it.
    DWORD code = GetLastError();
    // A missing folder is for the temporary file's creation to report.
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
      return base::last_error_display();
    // Asked without following: a link whose target is missing is still there itself.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    // The first test is needed: INVALID_FILE_ATTRIBUTES has every bit set, so a path that is
    // simply missing would otherwise pass for a link.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      return std::string("it is a symbolic link to a file that does not exist");
  }
  for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    std::string temporary = unpredictable_temporary_name(target);
    // CREATE_NEW fails on anything already there, a link included.
    HANDLE file = CreateFileW(base::wide_from_utf8(temporary).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
      return OutputFile(base::OwnedHandle(native(file)), std::move(target), std::move(temporary));
    // Only a name already taken is worth another try with a new one. Any other failure, such as
    // the missing folder let through above, would come back each time.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      return base::last_error_display();
  }
  return base::error_display({ERROR_FILE_EXISTS});
}

OutputFile::~OutputFile() {
  if (!handle_.valid()) return;
  // Closed before the deletion: the temporary file was opened with no sharing, so it cannot be
  // deleted while this handle is open.
  handle_.reset();
  if (!temporary_.empty()) DeleteFileW(base::wide_from_utf8(temporary_).c_str());
}

std::string OutputFile::write(std::string_view bytes) {
  HANDLE handle = reinterpret_cast<HANDLE>(handle_.get());
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so larger texts go in pieces of at most 1 GiB: 2.5 GiB takes
    // writes of 1, 1 and 0.5 GiB.
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr))
      return base::last_error_display();
    bytes.remove_prefix(written);
  }
  return {};
}

std::string OutputFile::commit() {
  // Released, so that the destructor finds no handle and does not delete what was just moved into
  // place. Closing comes before the move, which the unshared handle would block.
  HANDLE handle = reinterpret_cast<HANDLE>(handle_.release());
  std::string error;
  if (!CloseHandle(handle)) error = base::last_error_display();
  if (temporary_.empty()) return error;
  std::wstring temporary = base::wide_from_utf8(temporary_);
  // A failed close skips the move, so the file at the path is not replaced by one that may be
  // incomplete.
  if (error.empty() && !MoveFileExW(temporary.c_str(), base::wide_from_utf8(path_).c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = base::last_error_display();
  }
  if (!error.empty()) DeleteFileW(temporary.c_str());
  return error;
}

}  // namespace runner

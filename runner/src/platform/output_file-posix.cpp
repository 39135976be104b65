#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "base/os_error.h"
#include "platform/file_paths.h"
#include "platform/output_file.h"

namespace runner {
namespace {

// Enough attempts that only a folder filled on purpose runs out of names.
constexpr int NAME_ATTEMPTS = 100;

// The standard stream that writes to the file of `status`, or nullptr. Replacing that file
// (as `/dev/stdout` or its own name leads to when the stream is redirected to a file) would
// send the rest of the console to a file no longer there.
const char* standard_stream_writing(const struct stat& status) {
  const std::pair<int, const char*> streams[] = {{STDOUT_FILENO, "standard output"},
                                                 {STDERR_FILENO, "standard error"}};
  for (const auto& [fd, name] : streams) {
    struct stat stream {};
    if (::fstat(fd, &stream) == 0 && stream.st_dev == status.st_dev &&
        stream.st_ino == status.st_ino)
      return name;
  }
  return nullptr;
}

}  // namespace

std::variant<OutputFile, std::string> OutputFile::open(const std::string& path) {
  // What the path names, through links: a link to a device is the device a user asked for.
  struct stat status {};
  std::string target = path;
  // The permissions of the file replaced, which its replacement keeps; a new file gets the
  // usual 0666 under the umask.
  std::optional<mode_t> kept_mode;
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return std::string("it is a directory");
    if (!S_ISREG(status.st_mode)) {
      int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) return base::errno_display(errno);
      return OutputFile(base::OwnedHandle(fd), path, "");
    }
    if (const char* stream = standard_stream_writing(status))
      return "it is the file " + std::string(stream) + " writes to, which a report cannot replace";
    // A link is never replaced: the file it leads to is, from a temporary file beside it.
    std::string error;
    std::optional<std::string> final = final_path(path, error);
    if (!final) return error;
    target = std::move(*final);
    kept_mode = status.st_mode & 0777;
  } else if (errno != ENOENT) {
    return base::errno_display(errno);
  } else if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    return std::string("it is a symbolic link to a file that does not exist");
  }
  for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    std::string temporary = unpredictable_temporary_name(target);
    // Created with no more permissions than the file it replaces, even for a moment.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    kept_mode.value_or(0666));
    if (fd >= 0) {
      // The umask applied at creation: the replaced file's permissions are put back whole.
      if (kept_mode && ::fchmod(fd, *kept_mode) != 0) {
        std::string error = base::errno_display(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return error;
      }
      return OutputFile(base::OwnedHandle(fd), std::move(target), std::move(temporary));
    }
    if (errno != EEXIST) return base::errno_display(errno);
  }
  return base::errno_display(EEXIST);
}

OutputFile::~OutputFile() {
  if (!handle_.valid()) return;
  handle_.reset();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

std::string OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(static_cast<int>(handle_.get()), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return base::errno_display(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::string OutputFile::commit() {
  int fd = static_cast<int>(handle_.release());
  std::string error;
  if (::close(fd) != 0 && errno != EINTR) error = base::errno_display(errno);
  if (temporary_.empty()) return error;
  if (error.empty() && std::rename(temporary_.c_str(), path_.c_str()) != 0)
    error = base::errno_display(errno);
  if (!error.empty()) ::unlink(temporary_.c_str());
  return error;
}

}  // namespace runner

/*
 * Writes a whole file through one descriptor, looping because a single write may take only part of
 * the bytes.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/files.h"

namespace base {

std::optional<OsError> write_file(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return last_os_error();
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Read before close, which may change errno.
      OsError error = last_os_error();
      ::close(fd);
      return error;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) return last_os_error();
  return std::nullopt;
}

}  // namespace base

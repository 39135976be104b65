/*
 * Serializes processes through flock() on an open descriptor, which the returned object owns and
 * which carries the lock. Reads and writes go through that same descriptor at explicit offsets, so
 * they neither use nor move its file position and can be repeated in any order.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

namespace corvel {
namespace {

[[noreturn]] void throw_errno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

LockedFile LockedFile::acquire(const std::filesystem::path& path) {
  // A link planted in place of the lock file is refused rather than followed.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw_errno("cannot open " + path.string());
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // close() may change errno, so the reason for the failed lock is kept first.
    const int saved = errno;
    ::close(fd);
    throw std::system_error(saved, std::generic_category(), "cannot lock " + path.string());
  }
  return LockedFile(base::OwnedHandle(fd));
}

std::string LockedFile::read_all() const {
  std::string content;
  char buffer[512];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(static_cast<int>(handle_.get()), buffer, sizeof buffer, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno("cannot read a lock file");
    }
    if (n == 0) return content;
    content.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
}

void LockedFile::replace_all(std::string_view content) const {
  const int fd = static_cast<int>(handle_.get());
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n =
        ::pwrite(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno("cannot write a lock file");
    }
    done += static_cast<std::size_t>(n);
  }
  // Cutting comes last because the writes only overwrite from the start: 3 bytes written over 10
  // leave 7 old ones behind until this call. Empty content skips the loop and just empties the
  // file.
  if (::ftruncate(fd, static_cast<off_t>(content.size())) != 0) {
    throw_errno("cannot write a lock file");
  }
}

}  // namespace corvel

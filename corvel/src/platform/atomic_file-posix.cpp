/*
 * Writes new files under unique names and moves files to their final names, with or without
 * replacing what is there. Creating first and renaming afterwards lets a final name appear only
 * once the contents are written. The renames report one expected outcome as false, a taken target
 * or a vanished source, and throw system_error for other failures.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

namespace corvel {
namespace {

[[noreturn]] void throw_errno(int code, const std::string& what) {
  throw std::system_error(code, std::generic_category(), what);
}

std::string unique_suffix() {
  // The process id separates running processes, the counter separates calls and threads within
  // one, and the salt makes a clash with files left by an earlier process of the same id unlikely.
  static std::atomic<unsigned> counter{0};
  static const unsigned long long salt = std::random_device{}();
  return std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(salt % 1000000007ULL);
}

bool write_fully(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so each round continues after those already done; an
    // interrupted call is repeated.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::filesystem::path create_unique_file(const std::filesystem::path& dir, std::string_view prefix,
                                         std::string_view bytes) {
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path path = dir / (std::string(prefix) + unique_suffix());
    // O_EXCL makes an existing name fail with EEXIST, so a file is never overwritten; the loop
    // then tries a new suffix, giving up at the 101st clash.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      throw_errno(errno, "cannot create a file in " + dir.string());
    }
    const bool written = write_fully(fd, bytes);
    // Saved at once because close may change errno. A close that fails also counts as a failed
    // write, and the partial file is removed.
    const int write_error = errno;
    if (::close(fd) != 0 || !written) {
      const int code = written ? errno : write_error;
      ::unlink(path.c_str());
      throw_errno(code, "cannot write " + path.string());
    }
    return path;
  }
}

bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A hard link fails with EEXIST instead of replacing, which makes publishing atomic and safe.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  // These codes can mean that hard links are not supported here, which leads to the fallback
  // below; any other code is a real failure.
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS) {
    throw_errno(errno, "cannot rename " + from.string() + " to " + to.string());
  }
  // File systems without hard links: callers hold the perch lock, so check-then-rename is safe
  // among corvel processes.
  if (::access(to.c_str(), F_OK) == 0) return false;
  if (::rename(from.c_str(), to.c_str()) != 0) {
    throw_errno(errno, "cannot rename " + from.string() + " to " + to.string());
  }
  return true;
}

bool rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  // ENOENT can also mean that the target's folder is missing, so false is returned only when the
  // source itself is not found.
  if (errno == ENOENT && ::access(from.c_str(), F_OK) != 0) return false;
  throw_errno(errno, "cannot rename " + from.string() + " to " + to.string());
}

}  // namespace corvel

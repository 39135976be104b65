#include "platform/owner_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

namespace corvel {
namespace {

// flock() locks belong to the open file, not the process: they end with the last descriptor,
// which the system closes when the process ends.
std::optional<OwnerHold> lock_or_close(int fd, OwnerHold (*make)(int)) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    ::close(fd);
    return std::nullopt;
  }
  return make(fd);
}

}  // namespace

OwnerHold OwnerHold::create(const std::filesystem::path& path, const std::string&) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
  auto held = lock_or_close(fd, [](int handle) { return OwnerHold(base::OwnedHandle(handle)); });
  if (!held)
    throw std::system_error(errno, std::generic_category(), "cannot lock " + path.string());
  return std::move(*held);
}

std::optional<OwnerHold> OwnerHold::try_take(const std::filesystem::path& path,
                                             const std::string&) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  return lock_or_close(fd, [](int handle) { return OwnerHold(base::OwnedHandle(handle)); });
}

}  // namespace corvel

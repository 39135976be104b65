/*
 * Implements wake-ups as one-byte UDP datagrams on 127.0.0.1. A listener binds its socket once and
 * learns its port; each wait then polls that socket and empties it, so several wake-ups sent
 * before a wait count as one.
 */
#include "platform/wake.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

namespace corvel {
namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

[[noreturn]] void throw_errno(int code, const char* what) {
  throw std::system_error(code, std::generic_category(), what);
}

}  // namespace

WakeListener WakeListener::open() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw_errno(errno, "cannot create the wake-up socket");
  // Port 0 lets the kernel pick a free port, which getsockname then writes back into address.
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // close may overwrite errno, so the cause of the failure is kept first.
    const int saved = errno;
    ::close(fd);
    throw_errno(saved, "cannot bind the wake-up socket");
  }
  return WakeListener(base::OwnedHandle(fd), ntohs(address.sin_port));
}

WakeListener::Outcome WakeListener::wait(std::chrono::milliseconds timeout) {
  const int fd = static_cast<int>(socket_.get());
  pollfd entry{fd, POLLIN, 0};
  // poll takes milliseconds, and a negative value waits without limit.
  const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  if (ready < 0) {
    if (errno == EINTR) return Outcome::interrupted;
    throw_errno(errno, "cannot wait for wake-ups");
  }
  if (ready == 0) return Outcome::timed_out;
  char scratch[64];
  // The socket is non-blocking, so recv fails once the queue is empty and ends the loop. An empty
  // datagram returns 0 and must not end it, hence the comparison with zero.
  while (::recv(fd, scratch, sizeof scratch, 0) >= 0) {
  }
  return Outcome::woken;
}

void send_wakes(std::span<const std::uint16_t> ports) noexcept {
  if (ports.empty()) return;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const char byte = 1;
  for (const std::uint16_t port : ports) {
    const sockaddr_in address = loopback(port);
    (void)::sendto(fd, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  ::close(fd);
}

}  // namespace corvel

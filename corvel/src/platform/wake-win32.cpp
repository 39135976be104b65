#include "platform/wake.h"

// winsock2.h before windows.h, which would otherwise bring in the older winsock.h.
#include <winsock2.h>

#include <windows.h>
#include <ws2tcpip.h>
#include <mutex>
#include <system_error>

#include "platform/termination_event-win32.h"

namespace corvel {
namespace {

[[noreturn]] void throw_socket_error(int code, const char* what) {
  throw std::system_error(code, std::system_category(), what);
}

// Winsock needs one start per process before any socket call; it stays started until the end.
bool winsock_started() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    WSADATA data{};
    started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  return started;
}

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// A datagram socket that child processes do not inherit.
SOCKET new_socket() {
  return ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

SOCKET as_socket(std::intptr_t handle) {
  return static_cast<SOCKET>(handle);
}

// A socket is closed by Winsock, not as a handle.
void close_socket(base::NativeHandle socket) noexcept {
  ::closesocket(as_socket(socket));
}

}  // namespace

WakeListener WakeListener::open() {
  if (!winsock_started()) throw_socket_error(WSASYSNOTREADY, "cannot start Winsock");
  const SOCKET socket = new_socket();
  if (socket == INVALID_SOCKET) {
    throw_socket_error(::WSAGetLastError(), "cannot create the wake-up socket");
  }
  sockaddr_in address = loopback(0);
  int length = sizeof address;
  u_long non_blocking = 1;
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::ioctlsocket(socket, FIONBIO, &non_blocking) != 0) {
    const int saved = ::WSAGetLastError();
    ::closesocket(socket);
    throw_socket_error(saved, "cannot bind the wake-up socket");
  }
  return WakeListener(base::OwnedHandle(static_cast<base::NativeHandle>(socket), close_socket),
                      ntohs(address.sin_port));
}

WakeListener::Outcome WakeListener::wait(std::chrono::milliseconds timeout) {
  const SOCKET socket = as_socket(socket_.get());
  // The socket's readiness and a termination request are both kernel objects, so one wait
  // covers them; the event is made here because WSAEventSelect ties it to this socket.
  const WSAEVENT readable = ::WSACreateEvent();
  if (readable == WSA_INVALID_EVENT) {
    throw_socket_error(::WSAGetLastError(), "cannot wait for wake-ups");
  }
  if (::WSAEventSelect(socket, readable, FD_READ) != 0) {
    const int saved = ::WSAGetLastError();
    ::WSACloseEvent(readable);
    throw_socket_error(saved, "cannot wait for wake-ups");
  }
  const HANDLE events[2] = {readable, static_cast<HANDLE>(termination_event())};
  const DWORD count = events[1] == nullptr ? 1 : 2;
  const DWORD result =
      ::WaitForMultipleObjects(count, events, FALSE, static_cast<DWORD>(timeout.count()));
  const DWORD wait_error = ::GetLastError();
  ::WSAEventSelect(socket, nullptr, 0);
  ::WSACloseEvent(readable);
  if (result == WAIT_TIMEOUT) return Outcome::timed_out;
  if (result == WAIT_OBJECT_0 + 1) return Outcome::interrupted;
  if (result != WAIT_OBJECT_0) {
    throw_socket_error(static_cast<int>(wait_error), "cannot wait for wake-ups");
  }
  char scratch[64];
  while (::recv(socket, scratch, sizeof scratch, 0) != SOCKET_ERROR) {
  }
  return Outcome::woken;
}

void send_wakes(std::span<const std::uint16_t> ports) noexcept {
  if (ports.empty() || !winsock_started()) return;
  const SOCKET socket = new_socket();
  if (socket == INVALID_SOCKET) return;
  const char byte = 1;
  for (const std::uint16_t port : ports) {
    const sockaddr_in address = loopback(port);
    (void)::sendto(socket, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&address),
                   sizeof address);
  }
  ::closesocket(socket);
}

}  // namespace corvel

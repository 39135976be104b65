// A move-only owner of a system handle: a file descriptor on POSIX, a HANDLE (or, with its own
// closer, a socket) on Windows.
#pragma once

#include <cstdint>

namespace base {

// A handle value wide enough for a file descriptor, a HANDLE and a SOCKET.
using NativeHandle = std::intptr_t;

// The value that owns nothing: -1 is no descriptor, INVALID_HANDLE_VALUE and INVALID_SOCKET.
inline constexpr NativeHandle NO_HANDLE = -1;

// Closes a descriptor (POSIX) or a HANDLE (Windows); errors are ignored, as nothing can be done
// about them in a destructor.
void close_native_handle(NativeHandle handle) noexcept;

// Owns one handle and closes it on destruction, by close_native_handle unless it is given
// another closer (such as one for a Windows socket).
class OwnedHandle {
 public:
  using Closer = void (*)(NativeHandle) noexcept;

  OwnedHandle() = default;
  explicit OwnedHandle(NativeHandle handle, Closer closer = close_native_handle) noexcept
      : handle_(handle), closer_(closer) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()), closer_(other.closer_) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Closer closer = other.closer_;
      reset(other.release());
      closer_ = closer;
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  NativeHandle get() const { return handle_; }
  bool valid() const { return handle_ != NO_HANDLE; }

  // Gives up ownership without closing; the object then owns nothing.
  NativeHandle release() noexcept {
    const NativeHandle handle = handle_;
    handle_ = NO_HANDLE;
    return handle;
  }

  // Closes the owned handle, if any, and owns `handle` instead.
  void reset(NativeHandle handle = NO_HANDLE) noexcept {
    if (handle_ != NO_HANDLE && handle_ != handle) closer_(handle_);
    handle_ = handle;
  }

 private:
  NativeHandle handle_ = NO_HANDLE;
  Closer closer_ = close_native_handle;
};

}  // namespace base

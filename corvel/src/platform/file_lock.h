// An exclusive lock on a small file, shared between cooperating processes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "base/owned_handle.h"

namespace corvel {

// A small file held under an exclusive lock between cooperating processes. The lock ends when
// the object is destroyed or the process ends, so a killed holder never blocks the others.
class LockedFile {
 public:
  // Opens the file at path (creating it when missing) and waits until the lock is ours.
  // Throws std::system_error on failure.
  static LockedFile acquire(const std::filesystem::path& path);

  LockedFile(LockedFile&& other) noexcept = default;
  LockedFile& operator=(LockedFile&& other) noexcept = default;

  // The whole content of the file (at most a few kilobytes are expected).
  std::string read_all() const;

  // Replaces the content of the file in place.
  void replace_all(std::string_view content) const;

 private:
  explicit LockedFile(base::OwnedHandle handle) : handle_(std::move(handle)) {}

  base::OwnedHandle handle_;  // closing it releases the lock
};

}  // namespace corvel

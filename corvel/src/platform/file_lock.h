// The perch lock: an exclusive lock on a small file between processes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvel {

// A small file held under an exclusive lock between cooperating processes. The lock ends when
// the object is destroyed or the process ends, so a killed holder never blocks the others.
class LockedFile {
 public:
  // Opens the file at path (creating it when missing) and waits until the lock is ours.
  // Throws std::system_error on failure.
  static LockedFile acquire(const std::filesystem::path& path);

  LockedFile(LockedFile&& other) noexcept;
  LockedFile& operator=(LockedFile&& other) noexcept;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile();

  // The whole content of the file (at most a few kilobytes are expected).
  std::string read_all() const;

  // Replaces the content of the file in place.
  void replace_all(std::string_view content) const;

 private:
  explicit LockedFile(std::intptr_t handle) : handle_(handle) {}
  void close() noexcept;

  std::intptr_t handle_;
};

}  // namespace corvel

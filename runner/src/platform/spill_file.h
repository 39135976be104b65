// A file of the system's temporary folder that holds bytes the run keeps out of memory. It has
// no name anyone can open once it exists and goes away when closed, however the process ends
// (POSIX: removed as soon as it is made; Windows: deleted on close, which the system does for a
// process that is killed).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/owned_handle.h"

namespace runner {

class SpillFile {
 public:
  // A new, empty file; nullptr when none can be made (then the caller keeps its bytes in
  // memory).
  static std::unique_ptr<SpillFile> create();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // Writes all of `bytes` at `offset`; false when the system refused.
  bool write_at(std::uint64_t offset, std::string_view bytes);
  // Reads exactly `size` bytes at `offset` into `into`; false when they cannot be read.
  bool read_at(std::uint64_t offset, char* into, std::size_t size) const;

 private:
  explicit SpillFile(base::OwnedHandle handle) : handle_(std::move(handle)) {}
  base::OwnedHandle handle_;
};

}  // namespace runner

// Bytes a report keeps while the run goes on (a document's body, what a file has been written
// so far): appended at the end and read back in order, from any thread. Up to a limit they stay
// in memory; beyond it they go to a spill file, so that a run's reports take bounded memory
// however much its tests print.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "report/text_pieces.h"

namespace runner {

class SpillFile;

class KeptBytes {
 public:
  // How many bytes stay in memory before the rest goes to a spill file.
  static constexpr std::size_t MEMORY_LIMIT = std::size_t{4} << 20;

  KeptBytes();
  ~KeptBytes();
  KeptBytes(const KeptBytes&) = delete;
  KeptBytes& operator=(const KeptBytes&) = delete;

  void append(std::string_view bytes);
  std::uint64_t size() const;
  // Forgets every byte (the spill file goes).
  void clear();
  // The bytes from `from` up to `to` (at most size()) to `sink` in pieces, each read under the
  // lock and handed on outside it. Returns false when the spill file could not be read back
  // (the pieces stop there).
  bool read(std::uint64_t from, std::uint64_t to, const TextSink& sink) const;

 private:
  void spill_tail();
  // The bytes in [from, from + size) into `into`, which the caller sized; under the lock.
  bool copy(std::uint64_t from, std::size_t size, char* into) const;

  mutable std::mutex mutex_;
  // [0, head_.size()) in memory; then [head_.size(), head_.size() + spilled_) in the file;
  // then tail_, in memory until it is large enough to be written.
  std::string head_;
  std::unique_ptr<SpillFile> file_;
  std::uint64_t spilled_ = 0;
  std::string tail_;
  // No spill file could be made: everything stays in memory.
  bool memory_only_ = false;
};

}  // namespace runner

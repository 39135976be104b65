/*
 * Keeps one sequence of bytes in three consecutive parts: a head in memory, a middle in a spill
 * file and a tail waiting to be written there. Appends fill the head until one would pass the
 * limit; later ones go to the tail, which moves to the file in large pieces. Reads find their part
 * by offset, and one mutex guards all three.
 */
#include "report/kept_bytes.h"

#include <algorithm>
#include <vector>

#include "platform/spill_file.h"

namespace runner {
namespace {

// The spill file is written in pieces this large, to keep its system calls few.
constexpr std::size_t TAIL_BYTES = std::size_t{256} << 10;

}  // namespace

// Defined here because the unique_ptr needs the complete SpillFile to delete it.
KeptBytes::KeptBytes() = default;
KeptBytes::~KeptBytes() = default;

void KeptBytes::append(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_ && (memory_only_ || head_.size() + bytes.size() <= MEMORY_LIMIT)) {
    head_ += bytes;
    return;
  }
  if (!file_) {
    file_ = SpillFile::create();
    if (!file_) {
      memory_only_ = true;
      head_ += bytes;
      return;
    }
  }
  // Once a file exists, even a small append comes here though the head has room: in the head it
  // would land before bytes already spilled.
  tail_ += bytes;
  if (tail_.size() >= TAIL_BYTES) spill_tail();
}

void KeptBytes::spill_tail() {
  if (file_->write_at(spilled_, tail_)) {
    spilled_ += tail_.size();
    tail_.clear();
  }
  // A write refused (the disk is full) leaves the bytes in memory, to be tried again.
}

std::uint64_t KeptBytes::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return head_.size() + spilled_ + tail_.size();
}

void KeptBytes::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  head_.clear();
  head_.shrink_to_fit();
  file_.reset();
  spilled_ = 0;
  tail_.clear();
  memory_only_ = false;
}

bool KeptBytes::copy(std::uint64_t from, std::size_t size, char* into) const {
  // With 100 bytes in the head, 50 spilled and 20 in the tail, 70 bytes from 90 come as 10, 50 and
  // 10.
  const std::uint64_t head = head_.size();
  while (size != 0) {
    std::size_t now;
    if (from < head) {
      now = static_cast<std::size_t>(std::min<std::uint64_t>(size, head - from));
      std::copy_n(head_.data() + from, now, into);
    } else if (from < head + spilled_) {
      now = static_cast<std::size_t>(std::min<std::uint64_t>(size, head + spilled_ - from));
      if (!file_->read_at(from - head, into, now)) return false;
    } else {
      now = size;
      std::copy_n(tail_.data() + (from - head - spilled_), now, into);
    }
    from += now;
    into += now;
    size -= now;
  }
  return true;
}

bool KeptBytes::read(std::uint64_t from, std::uint64_t to, const TextSink& sink) const {
  std::vector<char> piece;
  while (from < to) {
    std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(to - from, TEXT_PIECE_BYTES));
    piece.resize(size);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Checked for each piece, since a clear() between two pieces can leave fewer bytes than
      // `to`.
      if (to > head_.size() + spilled_ + tail_.size()) return false;
      if (!copy(from, size, piece.data())) return false;
    }
    sink(std::string_view(piece.data(), size));
    from += size;
  }
  return true;
}

}  // namespace runner

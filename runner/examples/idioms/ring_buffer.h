// A queue of fixed capacity over one block of storage, the first of the two small libraries
// that the idioms example tests.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#include "contract.h"

namespace ring {

// Holds up to capacity() values, oldest first; a full buffer refuses more rather than
// overwriting, so that nothing is lost without the caller knowing.
template <class T>
class RingBuffer {
 public:
  // Throws std::invalid_argument for a capacity of 0, which could hold nothing.
  explicit RingBuffer(std::size_t capacity) : slots_(capacity) {
    if (capacity == 0) throw std::invalid_argument("a ring buffer needs a capacity of 1 or more");
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return slots_.size(); }
  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == slots_.size(); }

  // Adds `value` behind the others; returns false, keeping the buffer as it was, when full.
  bool push(T value) {
    if (full()) return false;
    slots_[(head_ + size_) % slots_.size()] = std::move(value);
    ++size_;
    return true;
  }

  // Removes and returns the oldest value. An empty buffer breaks the contract.
  T pop() {
    contract::expect(!empty(), "pop from an empty ring buffer");
    T value = std::move(slots_[head_]);
    head_ = (head_ + 1) % slots_.size();
    --size_;
    return value;
  }

  // The oldest and the newest value. An empty buffer breaks the contract.
  const T& front() const {
    contract::expect(!empty(), "front of an empty ring buffer");
    return slots_[head_];
  }
  const T& back() const {
    contract::expect(!empty(), "back of an empty ring buffer");
    return slots_[(head_ + size_ - 1) % slots_.size()];
  }

 private:
  std::vector<T> slots_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace ring

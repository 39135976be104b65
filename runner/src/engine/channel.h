// A multi-producer channel with a receive time-out, from test threads to the main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace runner {

// Values come out in the order they went in. With room reserved for as many values as can be
// waiting at once, send() never allocates: a test thread that sends allocates nothing.
template <typename T>
class Channel {
 public:
  explicit Channel(std::size_t reserved = 0) { queue_.reserve(reserved); }

  // Wakes the receiver only when one is waiting (std::condition_variable makes no system call
  // otherwise).
  void send(T value) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(value));
    }
    ready_.notify_one();
  }

  T receive() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return !empty(); });
    return pop();
  }

  // nullopt when nothing arrived before `deadline`.
  template <typename Clock, typename Duration>
  std::optional<T> receive_until(std::chrono::time_point<Clock, Duration> deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return !empty(); })) return std::nullopt;
    return pop();
  }

 private:
  bool empty() const { return head_ == queue_.size(); }
  T pop() {
    T value = std::move(queue_[head_++]);
    if (empty()) {
      // Drained: start over at the front, keeping the room.
      queue_.clear();
      head_ = 0;
    }
    return value;
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<T> queue_;  // queue_[head_] onwards wait to be received
  std::size_t head_ = 0;
};

}  // namespace runner

// One running test's state: its captured output and its first failure.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/outcome.h"
#include "runner/runner.h"

namespace runner {

// Locks `mutex` if it comes free within `patience`, trying at short intervals. (Not a timed
// mutex: ThreadSanitizer does not see a timed lock taken and reports its unlock.)
inline bool lock_within(std::mutex& mutex, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (!mutex.try_lock()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// How much of a test's output is kept: what a test writes beyond it is counted, not kept, so a
// test that writes without end cannot take the run's memory with it.
inline constexpr std::size_t CAPTURE_LIMIT_BYTES = std::size_t{64} * 1024 * 1024;
// Room beyond the limit for the note that tells how much was cut.
inline constexpr std::size_t NOTE_ROOM_BYTES = 256;

// Shared by the test's thread and the helper threads that adopt it, which write and fail
// under its lock. Always owned by a std::shared_ptr, so that it can be handed to them.
// Made, and freed, by the thread that starts the test: the test's thread only uses it.
class TestContext : public std::enable_shared_from_this<TestContext> {
 public:
  // `capture` false: output written on the test's threads goes through to the process's
  // streams (--no-capture); the context still keeps the failure.
  explicit TestContext(bool capture) : captures_(capture) {}

  bool captures() const { return captures_; }
  void append(const char* bytes, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t room = CAPTURE_LIMIT_BYTES - std::min(output_.size(), CAPTURE_LIMIT_BYTES);
    std::size_t kept = std::min(size, room);
    if (output_.size() + kept > output_.capacity() &&
        output_.capacity() > CAPTURE_LIMIT_BYTES / 2) {
      // Growing by doubling would take twice the limit; the note's room comes with it.
      output_.reserve(CAPTURE_LIMIT_BYTES + NOTE_ROOM_BYTES);
    }
    output_.append(bytes, kept);
    if (size > room) cut_ += size - room;
  }
  // What was captured so far, leaving the capture empty; a note at its end tells how much
  // output was cut.
  std::string take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return take_locked();
  }
  // As take(), or nullopt when the capture stays locked for `patience` (its thread may have
  // crashed inside it).
  std::optional<std::string> try_take(std::chrono::milliseconds patience) {
    if (!lock_within(mutex_, patience)) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_, std::adopt_lock);
    return take_locked();
  }

  // Keeps `failure` as the test's failure unless one was recorded before.
  void record_failure(FailurePayload failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_.load(std::memory_order_relaxed)) return;
    failure_ = std::move(failure);
    failed_.store(true, std::memory_order_release);
  }
  // The first failure recorded, if any.
  std::optional<FailurePayload> failure() {
    // Most tests never fail: they take no lock here.
    if (!failed_.load(std::memory_order_acquire)) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
  }

 private:
  std::string take_locked() {
    std::string taken = std::move(output_);
    output_.clear();
    if (cut_ != 0) {
      taken += "\n[" + std::to_string(cut_) +
               " more bytes of output were cut: a test's output is kept up to " +
               std::to_string(CAPTURE_LIMIT_BYTES / (1024 * 1024)) + " MiB]\n";
      cut_ = 0;
    }
    return taken;
  }

  const bool captures_;
  std::mutex mutex_;
  std::string output_;
  std::size_t cut_ = 0;  // bytes written beyond the limit
  std::atomic<bool> failed_{false};
  FailurePayload failure_;
};

}  // namespace runner

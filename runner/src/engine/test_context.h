// One running test's state: its captured output and its first failure.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/outcome.h"
#include "runner/runner.h"

namespace runner {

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
    output_.append(bytes, size);
  }
  // What was captured so far.
  std::string copy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  // What was captured so far, leaving the capture empty.
  std::string take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(output_);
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
  const bool captures_;
  std::mutex mutex_;
  std::string output_;
  std::atomic<bool> failed_{false};
  FailurePayload failure_;
};

}  // namespace runner

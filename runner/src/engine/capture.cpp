#include "engine/capture.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <iostream>
#include <streambuf>
#include <utility>

#include "runner/runner.h"

namespace runner {
namespace {

// Trivially destructible on purpose: a thread_local with a destructor registers it on the
// thread's first use (a heap allocation) and runs it at exit, a cost every test thread would
// pay. The owner of the sink keeps it alive while it is set.
thread_local CaptureSink* current_sink = nullptr;

// The owner of a capture adopted by CaptureAdoption (whose handle may be a temporary). Only
// threads that adopt a capture ever touch it, so only they pay for its destructor.
std::shared_ptr<CaptureSink>& adopted_sink() {
  thread_local std::shared_ptr<CaptureSink> adopted;
  return adopted;
}

std::shared_ptr<CaptureSink> shared_current_sink() {
  return current_sink != nullptr ? current_sink->shared_from_this() : nullptr;
}

// Unbuffered on purpose: every write reaches xsputn/overflow at once, so it lands in the
// capture of the thread that made it, in write order.
class DispatchBuf : public std::streambuf {
 public:
  DispatchBuf(std::streambuf* original, std::mutex& passthrough)
      : original_(original), passthrough_(passthrough) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (CaptureSink* sink = current_sink) {
      std::lock_guard<std::mutex> lock(sink->mutex);
      sink->bytes.append(s, static_cast<std::size_t>(n));
      return n;
    }
    std::lock_guard<std::mutex> lock(passthrough_);
    return original_->sputn(s, n);
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override {
    if (current_sink != nullptr) return 0;
    std::lock_guard<std::mutex> lock(passthrough_);
    return original_->pubsync();
  }

 private:
  std::streambuf* original_;
  std::mutex& passthrough_;
};

std::atomic<std::terminate_handler> previous_handler{nullptr};

[[noreturn]] void terminate_hook() {
  // Held until the process ends: no other thread's output can interleave from here on.
  stderr_mutex().lock();
  stdout_mutex().lock();
  // The sink stays alive: its test's job (or an adoption) owns it while the thread runs.
  CaptureSink* sink = std::exchange(current_sink, nullptr);
  if (sink != nullptr) {
    std::string bytes = sink->copy();
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  }
  if (std::terminate_handler previous = previous_handler.load()) previous();
  std::abort();
}

}  // namespace

std::mutex& stdout_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::mutex& stderr_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

void install_capture_streams() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Leaked: threads of abandoned tests may still write while the process exits.
    std::cout.rdbuf(new DispatchBuf(std::cout.rdbuf(), stdout_mutex()));
    std::cerr.rdbuf(new DispatchBuf(std::cerr.rdbuf(), stderr_mutex()));
    std::clog.rdbuf(new DispatchBuf(std::clog.rdbuf(), stderr_mutex()));
  });
}

CaptureSink* thread_capture() {
  return current_sink;
}

void set_thread_capture(CaptureSink* sink) {
  current_sink = sink;
}

void install_terminate_hook() {
  previous_handler = std::set_terminate(terminate_hook);
}

void remove_terminate_hook() {
  std::set_terminate(previous_handler.exchange(nullptr));
}

CaptureHandle current_capture() {
  return CaptureHandle(shared_current_sink());
}

CaptureAdoption::CaptureAdoption(const CaptureHandle& handle) : previous_(shared_current_sink()) {
  adopted_sink() = handle.sink_;
  current_sink = handle.sink_.get();
}

CaptureAdoption::~CaptureAdoption() {
  current_sink = previous_.get();
  adopted_sink() = previous_;
}

}  // namespace runner

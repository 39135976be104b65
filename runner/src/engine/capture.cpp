#include "engine/capture.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <iostream>
#include <streambuf>

#include "runner/runner.h"

namespace runner {
namespace {

thread_local std::shared_ptr<CaptureSink> current_sink;

// Unbuffered on purpose: every write reaches xsputn/overflow at once, so it lands in the
// capture of the thread that made it, in write order.
class DispatchBuf : public std::streambuf {
 public:
  DispatchBuf(std::streambuf* original, std::mutex& passthrough)
      : original_(original), passthrough_(passthrough) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (CaptureSink* sink = current_sink.get()) {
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
    if (current_sink) return 0;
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
  std::shared_ptr<CaptureSink> sink = std::move(current_sink);
  if (sink) {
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

std::shared_ptr<CaptureSink> thread_capture() {
  return current_sink;
}

void set_thread_capture(std::shared_ptr<CaptureSink> sink) {
  current_sink = std::move(sink);
}

void install_terminate_hook() {
  previous_handler = std::set_terminate(terminate_hook);
}

void remove_terminate_hook() {
  std::set_terminate(previous_handler.exchange(nullptr));
}

CaptureHandle current_capture() {
  return CaptureHandle(thread_capture());
}

CaptureAdoption::CaptureAdoption(const CaptureHandle& handle) : previous_(thread_capture()) {
  set_thread_capture(handle.sink_);
}

CaptureAdoption::~CaptureAdoption() {
  set_thread_capture(previous_);
}

}  // namespace runner

#include "engine/capture.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <iostream>
#include <streambuf>
#include <utility>

#include "runner/runner.h"
#include "util/stdout_writer.h"

namespace runner {
namespace {

// Trivially destructible on purpose: a thread_local with a destructor registers it on the
// thread's first use (a heap allocation) and runs it at exit, a cost every test thread would
// pay. The owner of the context keeps it alive while it is set.
thread_local TestContext* current_context = nullptr;

// The owner of a context adopted by CaptureAdoption (whose handle may be a temporary). Only
// threads that adopt a context ever touch it, so only they pay for its destructor.
std::shared_ptr<TestContext>& adopted_context() {
  thread_local std::shared_ptr<TestContext> adopted;
  return adopted;
}

std::shared_ptr<TestContext> shared_current_context() {
  return current_context != nullptr ? current_context->shared_from_this() : nullptr;
}

// The calling thread's capture: its context when that captures, else none.
TestContext* current_capture_context() {
  TestContext* context = current_context;
  return context != nullptr && context->captures() ? context : nullptr;
}

// Unbuffered on purpose: every write reaches xsputn/overflow at once, so it lands in the
// capture of the thread that made it, in write order.
class DispatchBuf : public std::streambuf {
 public:
  DispatchBuf(std::FILE* stream, std::mutex& passthrough)
      : stream_(stream), passthrough_(passthrough) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (TestContext* capture = current_capture_context()) {
      capture->append(s, static_cast<std::size_t>(n));
      return n;
    }
    std::lock_guard<std::mutex> lock(passthrough_);
    return standard_stream_write(stream_, std::string_view(s, static_cast<std::size_t>(n))) ? n : 0;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override {
    if (current_capture_context() != nullptr) return 0;
    std::lock_guard<std::mutex> lock(passthrough_);
    return std::fflush(stream_) == 0 ? 0 : -1;
  }

 private:
  std::FILE* stream_;
  std::mutex& passthrough_;
};

std::atomic<std::terminate_handler> previous_handler{nullptr};

// The live tests, oldest first. A process may end through a path that runs destructors of
// static storage while test threads still run, so these are never destroyed.
std::mutex& live_mutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}
LiveCapture* live_first = nullptr;
LiveCapture* live_last = nullptr;

[[noreturn]] void terminate_hook() {
  {
    // Released before the abort: the crash report that follows writes through them.
    std::scoped_lock lock(stderr_mutex(), stdout_mutex());
    // The context stays alive: its test's job (or an adoption) owns it while the thread runs.
    TestContext* capture = current_capture_context();
    current_context = nullptr;
    if (capture != nullptr) {
      // Taken: a crash handler that shows the running tests' output next shows it once.
      std::string bytes = capture->take();
      standard_stream_write(stdout, bytes);
      std::fflush(stdout);
    }
  }
  if (std::terminate_handler previous = previous_handler.load()) previous();
  std::abort();
}

}  // namespace

void install_capture_streams() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Leaked: threads of abandoned tests may still write while the process exits.
    std::cout.rdbuf(new DispatchBuf(stdout, stdout_mutex()));
    std::cerr.rdbuf(new DispatchBuf(stderr, stderr_mutex()));
    std::clog.rdbuf(new DispatchBuf(stderr, stderr_mutex()));
  });
}

TestContext* thread_context() {
  return current_context;
}

void set_thread_context(TestContext* context) {
  current_context = context;
}

void install_terminate_hook() {
  previous_handler = std::set_terminate(terminate_hook);
}

void remove_terminate_hook() {
  std::set_terminate(previous_handler.exchange(nullptr));
}

struct RunningOutputs {
  static void link(LiveCapture& live) {
    std::lock_guard<std::mutex> lock(live_mutex());
    live.previous_ = live_last;
    (live_last != nullptr ? live_last->next_ : live_first) = &live;
    live_last = &live;
  }
  static void unlink(LiveCapture& live) {
    std::lock_guard<std::mutex> lock(live_mutex());
    (live.previous_ != nullptr ? live.previous_->next_ : live_first) = live.next_;
    (live.next_ != nullptr ? live.next_->previous_ : live_last) = live.previous_;
  }
  static std::vector<TestOutput> take(std::chrono::milliseconds patience) {
    std::vector<TestOutput> outputs;
    if (!lock_within(live_mutex(), patience)) return outputs;
    std::lock_guard<std::mutex> lock(live_mutex(), std::adopt_lock);
    for (LiveCapture* live = live_first; live != nullptr; live = live->next_) {
      if (!live->context_.captures()) continue;
      if (std::optional<std::string> output = live->context_.try_take(patience)) {
        outputs.push_back({live->test_name_, std::move(*output)});
      }
    }
    return outputs;
  }
};

LiveCapture::LiveCapture(TestContext& context, const char* test_name)
    : context_(context), test_name_(test_name) {
  RunningOutputs::link(*this);
}

LiveCapture::~LiveCapture() {
  RunningOutputs::unlink(*this);
}

std::vector<TestOutput> running_outputs(std::chrono::milliseconds patience) {
  return RunningOutputs::take(patience);
}

CaptureHandle current_capture() {
  return CaptureHandle(shared_current_context());
}

CaptureAdoption::CaptureAdoption(const CaptureHandle& handle)
    : previous_(shared_current_context()) {
  adopted_context() = handle.context_;
  current_context = handle.context_.get();
}

CaptureAdoption::~CaptureAdoption() {
  current_context = previous_.get();
  adopted_context() = previous_;
}

}  // namespace runner

#include "report/listeners.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "runner/runner.h"
#include "util/stdout_writer.h"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

std::mutex listeners_mutex;
std::vector<std::unique_ptr<Report>>& added_listeners() {
  static std::vector<std::unique_ptr<Report>> listeners;
  return listeners;
}

// When the run must end by, as a count of the steady clock; the largest value: no hurry.
constexpr Clock::rep NO_HURRY = Clock::time_point::max().time_since_epoch().count();
std::atomic<Clock::rep> hurry_until{NO_HURRY};

// Whether the run is hurried, and until when.
bool hurried(Clock::time_point& until) {
  Clock::rep count = hurry_until.load();
  until = Clock::time_point(Clock::duration(count));
  return count != NO_HURRY;
}

// What the checks failing in a listener's call leave for its guard.
struct ListenerCall {
  bool failed = false;
  std::string message;  // the first failure's
};
thread_local ListenerCall* current_call = nullptr;

// What the current exception says of itself.
std::string current_exception_text() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (const TestFailure& failure) {
    // A check that failed inside the listener: its report is on standard error already.
    return failure.message();
  } catch (...) {
    return "an exception that is not a std::exception";
  }
}

// A thread that makes one listener's calls one at a time, in order, while each caller waits.
// The caller holds the run's events back meanwhile; a caller may stop waiting when the run is
// hurried, so that a listener that takes its time cannot hold the run's end past its deadline.
class CallThread {
 public:
  CallThread() = default;
  CallThread(const CallThread&) = delete;
  CallThread& operator=(const CallThread&) = delete;
  ~CallThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // Makes `call` on the thread and waits for it to end. Returns false when it was given up: the
  // run is hurried and the call was not made by then (`may_give_up`: the call owns whatever it
  // reads, so it may outlive the wait). A call not started when the hurry's time is past is
  // never made.
  bool run(std::function<void()> call, bool may_give_up) {
    std::unique_lock<std::mutex> lock(mutex_);
    Clock::time_point until;
    if (may_give_up && hurried(until) && (busy_ || Clock::now() >= until)) return false;
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    const std::uint64_t ticket = ++posted_;
    queue_.push_back(std::move(call));
    queued_.store(ticket, std::memory_order_release);
    wake_.notify_all();
    lock.unlock();
    // Most calls take next to nothing: a moment's yielding spares a sleep and a wake-up each.
    for (int tries = 0; tries < SPINS && done_.load(std::memory_order_acquire) < ticket; ++tries)
      std::this_thread::yield();
    lock.lock();
    while (done_.load(std::memory_order_acquire) < ticket) {
      if (may_give_up && hurried(until)) {
        if (finished_.wait_until(lock, until) == std::cv_status::timeout &&
            done_.load(std::memory_order_acquire) < ticket)
          return false;
      } else {
        // Woken at times to see whether the run was hurried meanwhile.
        finished_.wait_for(lock, std::chrono::milliseconds(50));
      }
    }
    return true;
  }

 private:
  static constexpr int SPINS = 2000;

  void loop() {
    std::uint64_t taken = 0;
    for (;;) {
      // The next call usually follows at once (a test's result, then the next one's start).
      for (int tries = 0; tries < SPINS && queued_.load(std::memory_order_acquire) == taken;
           ++tries)
        std::this_thread::yield();
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::function<void()> call = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      call();
      call = nullptr;
      lock.lock();
      busy_ = false;
      taken = done_.fetch_add(1, std::memory_order_acq_rel) + 1;
      finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<std::function<void()>> queue_;
  std::uint64_t posted_ = 0;              // under the mutex
  std::atomic<std::uint64_t> queued_{0};  // posted_, for the thread's look without the lock
  std::atomic<std::uint64_t> done_{0};    // calls ended; written under the mutex
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// A user's report runs behind this: whatever it throws, and any check that fails in it, stays
// here. A listener is the user's code, so its fault is the run's fault (status 101), but it must
// not cost the console or the report files a single event.
class GuardedListener : public Report {
 public:
  explicit GuardedListener(std::unique_ptr<Report> listener) : listener_(std::move(listener)) {}
  ~GuardedListener() override {
    // The thread goes first: a call it still makes uses the listener.
    calls_.reset();
  }

  void discovery_start() override {
    guard("the start of a listing", nullptr, [this] { listener_->discovery_start(); });
  }
  void discovered(const TestEntry& entry, std::string_view kind) override {
    guard("a listed test", entry.name,
          [this, entry, kind = std::string(kind)] { listener_->discovered(entry, kind); });
  }
  void discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) override {
    guard("the end of a listing", nullptr,
          [=, this] { listener_->discovery_finish(tests, benchmarks, ignored); });
  }
  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override {
    guard("the start of the run", nullptr,
          [=, this] { listener_->run_start(count, shuffle_seed); });
  }
  void test_start(const TestEntry& entry) override {
    guard("the start of", entry.name, [this, entry] { listener_->test_start(entry); });
  }
  void slow_test(const TestEntry& entry) override {
    guard("the slow-test notice of", entry.name, [this, entry] { listener_->slow_test(entry); });
  }
  void result(const CompletedTest& test) override {
    guard("the result of", test.entry.name, [this, test] { listener_->result(test); });
  }
  bool run_finish(const RunState& state) override {
    auto passed = std::make_shared<bool>(true);
    // A hurried end hands over a copy, which the call owns if it is given up.
    Clock::time_point until;
    std::shared_ptr<const RunState> copy;
    if (hurried(until)) copy = std::make_shared<const RunState>(state);
    const RunState* seen = copy ? copy.get() : &state;
    bool made = guard(
        "the end of the run", nullptr,
        [this, passed, copy, seen] { *passed = listener_->run_finish(*seen); }, copy != nullptr);
    if (!made) {
      stderr_write(
          "error: the run fails: a listener's calls were given up when its time ran out\n");
      return false;
    }
    std::lock_guard<std::mutex> lock(failure_mutex_);
    if (!first_failure_.empty()) {
      stderr_write("error: the run fails: a listener failed at " + first_failure_ + "\n");
      return false;
    }
    return *passed;
  }

 private:
  // Makes `call` on the listener's thread behind the guard; false when it was given up.
  template <typename Call>
  bool guard(const char* event, const char* test, Call call, bool may_give_up = true) {
    std::string where =
        std::string(event) + (test != nullptr ? " `" + std::string(test) + "`" : "");
    return calls_->run(
        [this, where = std::move(where), call = std::move(call)] {
          ListenerCall here;
          current_call = &here;
          std::string thrown;
          bool threw = false;
          try {
            call();
          } catch (...) {
            threw = true;
            thrown = current_exception_text();
          }
          current_call = nullptr;
          if (!threw && !here.failed) return;
          stderr_write(threw ? "error: a listener threw at " + where + ": " + thrown + "\n"
                             : "error: a check failed in a listener at " + where + ": " +
                                   here.message + "\n");
          std::lock_guard<std::mutex> lock(failure_mutex_);
          if (first_failure_.empty()) first_failure_ = where;
        },
        may_give_up);
  }

  std::unique_ptr<Report> listener_;
  // Where the listener first threw or failed a check; a given-up call may still write it.
  std::mutex failure_mutex_;
  std::string first_failure_;
  std::unique_ptr<CallThread> calls_ = std::make_unique<CallThread>();
};

}  // namespace

void add_listener(std::unique_ptr<Report> listener) {
  if (!listener) return;
  std::lock_guard<std::mutex> lock(listeners_mutex);
  added_listeners().push_back(std::make_unique<GuardedListener>(std::move(listener)));
}

namespace {
bool listeners_taken = false;  // under listeners_mutex
}  // namespace

std::vector<std::unique_ptr<Report>> take_listeners() {
  std::lock_guard<std::mutex> lock(listeners_mutex);
  listeners_taken = !added_listeners().empty();
  return std::exchange(added_listeners(), {});
}

bool last_run_has_listeners() {
  std::lock_guard<std::mutex> lock(listeners_mutex);
  return listeners_taken;
}

bool in_listener_call() {
  return current_call != nullptr;
}

void record_listener_failure(std::string_view message) {
  if (current_call == nullptr || current_call->failed) return;
  current_call->failed = true;
  current_call->message = std::string(message);
}

void hurry_listeners(Clock::time_point until) {
  hurry_until.store(until.time_since_epoch().count());
}

void wait_for_listeners() {
  hurry_until.store(NO_HURRY);
}

}  // namespace runner

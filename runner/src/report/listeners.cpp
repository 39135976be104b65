#include "report/listeners.h"

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "runner/runner.h"
#include "util/stdout_writer.h"

namespace runner {
namespace {

std::mutex listeners_mutex;
std::vector<std::unique_ptr<Report>>& added_listeners() {
  static std::vector<std::unique_ptr<Report>> listeners;
  return listeners;
}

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

// A user's report runs behind this: whatever it throws stays here. A listener is the user's
// code, so its fault is the run's fault (status 101), but it must not cost the console or the
// report files a single event.
class GuardedListener : public Report {
 public:
  explicit GuardedListener(std::unique_ptr<Report> listener) : listener_(std::move(listener)) {}

  void discovery_start() override {
    guard("the start of a listing", nullptr, [&] { listener_->discovery_start(); });
  }
  void discovered(const TestEntry& entry, std::string_view kind) override {
    guard("a listed test", entry.name, [&] { listener_->discovered(entry, kind); });
  }
  void discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) override {
    guard("the end of a listing", nullptr,
          [&] { listener_->discovery_finish(tests, benchmarks, ignored); });
  }
  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override {
    guard("the start of the run", nullptr, [&] { listener_->run_start(count, shuffle_seed); });
  }
  void test_start(const TestEntry& entry) override {
    guard("the start of", entry.name, [&] { listener_->test_start(entry); });
  }
  void slow_test(const TestEntry& entry) override {
    guard("the slow-test notice of", entry.name, [&] { listener_->slow_test(entry); });
  }
  void result(const CompletedTest& test) override {
    guard("the result of", test.entry.name, [&] { listener_->result(test); });
  }
  bool run_finish(const RunState& state) override {
    bool passed = true;
    guard("the end of the run", nullptr, [&] { passed = listener_->run_finish(state); });
    return passed && !threw_;
  }

 private:
  template <typename Call>
  void guard(const char* event, const char* test, Call call) {
    try {
      call();
    } catch (...) {
      threw_ = true;
      std::string line = std::string("error: a listener threw at ") + event;
      if (test != nullptr) line += std::string(" `") + test + "`";
      line += ": " + current_exception_text() + "\n";
      stderr_write(line);
    }
  }

  std::unique_ptr<Report> listener_;
  bool threw_ = false;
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

}  // namespace runner

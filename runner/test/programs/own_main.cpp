// A user's program with a main of its own: it opens the unstable-options gate and adds three
// listeners (one that records every result, one that throws at one test's result, one that
// checks for leaked objects) before it runs its tests.
#include <runner/report.h>
#include <runner/runner.h>
#include <runner/test.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::atomic<int> live_widgets{0};

struct Widget {
  Widget() { ++live_widgets; }
  ~Widget() { --live_widgets; }
};

// Where the leaking test leaves its widget: alive to the end, yet reachable (a leak checker of
// the process would otherwise flag it at exit).
std::vector<std::unique_ptr<Widget>> left_alive;

// The events a listener does not need.
class QuietListener : public runner::Report {
 public:
  void discovery_start() override {}
  void discovered(const runner::TestEntry&, std::string_view) override {}
  void discovery_finish(std::size_t, std::size_t, std::size_t) override {}
  void run_start(std::size_t, std::optional<std::uint64_t>) override {}
  void test_start(const runner::TestEntry&) override {}
  void slow_test(const runner::TestEntry&) override {}
  void result(const runner::CompletedTest&) override {}
  bool run_finish(const runner::RunState& state) override { return state.failed == 0; }
};

const char* kind_word(runner::OutcomeKind kind) {
  switch (kind) {
    case runner::OutcomeKind::Ok:
      return "ok";
    case runner::OutcomeKind::Ignored:
      return "ignored";
    case runner::OutcomeKind::Crashed:
      return "crashed";
    case runner::OutcomeKind::TimeLimitExceeded:
      return "timed out";
    case runner::OutcomeKind::Benchmarked:
      return "benchmarked";
    default:
      return "failed";
  }
}

// Records every result, with whether it has a duration and how much the test printed, and prints
// them at the end: what a listener receives, in the order it received it.
class Recorder : public QuietListener {
 public:
  void result(const runner::CompletedTest& test) override {
    seen_ += std::string("recorder: ") + test.entry.name + " " + kind_word(test.outcome.kind) +
             (test.exec_time ? " timed" : " untimed") + " output lines=" +
             std::to_string(std::count(test.captured.begin(), test.captured.end(), '\n')) + "\n";
  }
  bool run_finish(const runner::RunState& state) override {
    std::printf("%srecorder: %zu passed, %zu failed, %zu ignored\n", seen_.c_str(), state.passed,
                state.failed, state.ignored);
    return state.failed == 0;
  }

 private:
  std::string seen_;
};

// Throws at the result of `b_fails`, and then once more at the end of the run with something
// that is not a std::exception.
class Thrower : public QuietListener {
 public:
  void result(const runner::CompletedTest& test) override {
    if (std::string_view(test.entry.name) != "b_fails") return;
    broke_ = true;
    throw std::runtime_error("listener broke");
  }
  bool run_finish(const runner::RunState& state) override {
    if (broke_) throw 42;
    return state.failed == 0;
  }

 private:
  bool broke_ = false;
};

// Checks that no test leaves a Widget alive (the tests run one at a time here).
class LeakCheck : public QuietListener {
 public:
  void test_start(const runner::TestEntry&) override { before_ = live_widgets; }
  void result(const runner::CompletedTest& test) override {
    int leaked = live_widgets - before_;
    if (leaked != 0) {
      throw std::runtime_error(std::to_string(leaked) + " widget(s) left alive by " +
                               test.entry.name);
    }
  }

 private:
  int before_ = 0;
};

RUNNER_TEST(a_passes) {
  Widget widget;
  std::cout << "hello\n";
}

RUNNER_TEST(b_fails) {
  runner::check_eq(1 + 1, 3);
}

RUNNER_TEST(c_is_skipped) {
  runner::skip("not today");
}

RUNNER_TEST(d_leaks) {
  left_alive.push_back(std::make_unique<Widget>());
}

}  // namespace

int main(int argc, char** argv) {
  runner::allow_unstable_options();
  runner::add_listener(std::make_unique<Recorder>());
  runner::add_listener(std::make_unique<Thrower>());
  runner::add_listener(std::make_unique<LeakCheck>());
  runner::add_listener(nullptr);  // ignored
  return runner::run_registered(argc, argv);
}

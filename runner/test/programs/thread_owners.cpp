// Failures raised where no test owns the thread (a thread a test starts without
// in_this_capture, a listener's call), and a skip from a thread that joined its test. A listener
// is added when THREAD_OWNERS_LISTENER is set:
//   expect | check | fail   that check (or runner::fail) fails in its test_start
//   slow                    its result takes 5.5 s
// The tests:
//   thread_expect        a failed RUNNER_EXPECT on a std::thread
//   async_add_failure    runner::add_failure in std::async
//   thread_fail          runner::fail on a std::thread (which it cannot leave)
//   helper_skips         runner::skip on a thread of in_this_capture
//   helper_skips_failed  the same after a failed check on the test's thread
//   passes               passes
//   pair_raises          raises a failure on a bare thread while pair_waits runs beside it
//   pair_waits           runs until pair_raises has raised (run them on two threads)
#include <runner/report.h>
#include <runner/runner.h>
#include <runner/test.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::string listener_kind() {
  const char* kind = std::getenv("THREAD_OWNERS_LISTENER");
  return kind != nullptr ? kind : "";
}

class Listener : public runner::Report {
 public:
  void discovery_start() override {}
  void discovered(const runner::TestEntry&, std::string_view) override {}
  void discovery_finish(std::size_t, std::size_t, std::size_t) override {}
  void run_start(std::size_t, std::optional<std::uint64_t>) override {}
  void test_start(const runner::TestEntry&) override {
    const std::string kind = listener_kind();
    int started = 1;
    if (kind == "expect") RUNNER_EXPECT(started == 2);
    if (kind == "check") RUNNER_CHECK(started == 2);
    if (kind == "fail") runner::fail("the listener gives up");
  }
  void slow_test(const runner::TestEntry&) override {}
  void result(const runner::CompletedTest&) override {
    if (listener_kind() == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(5500));
  }
  bool run_finish(const runner::RunState& state) override { return state.failed == 0; }
};

// Lets pair_raises raise only while pair_waits runs, and pair_waits end only after that.
struct Pair {
  std::mutex mutex;
  std::condition_variable changed;
  bool waiting = false;
  bool raised = false;
};
Pair pair;

// Waits up to 30 s for `ready`; a run that does not run both tests at once fails here.
template <class Ready>
void await(Ready ready) {
  std::unique_lock<std::mutex> lock(pair.mutex);
  if (!pair.changed.wait_for(lock, std::chrono::seconds(30), ready))
    runner::fail("the other test of the pair never came");
}

}  // namespace

RUNNER_TEST(thread_expect) {
  std::thread thread([] {
    int size = 5;
    RUNNER_EXPECT(size == 3);
  });
  thread.join();
}

RUNNER_TEST(async_add_failure) {
  std::async(std::launch::async, [] { runner::add_failure("lost"); }).get();
}

RUNNER_TEST(thread_fail) {
  std::thread thread([] { runner::fail("a bare thread gives up"); });
  thread.join();
}

RUNNER_TEST(helper_skips) {
  std::thread thread(runner::in_this_capture([] { runner::skip("no device on this machine"); }));
  thread.join();
}

RUNNER_TEST(helper_skips_failed) {
  RUNNER_EXPECT(1 + 1 == 3);
  std::thread thread(runner::in_this_capture([] { runner::skip("no device on this machine"); }));
  thread.join();
}

RUNNER_TEST(passes) {
  RUNNER_CHECK(1 + 1 == 2);
}

RUNNER_TEST(pair_raises) {
  await([] { return pair.waiting; });
  std::thread thread([] { runner::add_failure("raised beside another test"); });
  thread.join();
  std::lock_guard<std::mutex> lock(pair.mutex);
  pair.raised = true;
  pair.changed.notify_all();
}

RUNNER_TEST(pair_waits) {
  {
    std::lock_guard<std::mutex> lock(pair.mutex);
    pair.waiting = true;
    pair.changed.notify_all();
  }
  await([] { return pair.raised; });
}

int main(int argc, char** argv) {
  if (!listener_kind().empty()) runner::add_listener(std::make_unique<Listener>());
  return runner::run_registered(argc, argv);
}

// The worker threads a run's tests share: each test once, on one worker named after it, with
// output of its own, events in the order a report expects, and fail-fast's stop.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/capture.h"
#include "engine/failure_report.h"
#include "engine/run_events.h"
#include "engine/runner_options.h"
#include "engine/select.h"
#include "engine/worker_pool.h"
#include "platform/os_thread.h"
#include "runner/report.h"

namespace runner {
namespace {

// The events of a run as "start NAME", "slow NAME" and "end NAME KIND", and each result.
class RecordingReport final : public Report {
 public:
  void discovery_start() override {}
  void discovered(const TestEntry&, std::string_view) override {}
  void discovery_finish(std::size_t, std::size_t, std::size_t) override {}
  void run_start(std::size_t, std::optional<std::uint64_t>) override {}
  void test_start(const TestEntry& entry) override {
    events.push_back("start " + std::string(entry.name));
  }
  void slow_test(const TestEntry& entry) override {
    events.push_back("slow " + std::string(entry.name));
  }
  void result(const CompletedTest& test) override {
    events.push_back("end " + std::string(test.entry.name));
    results.push_back(test);
  }
  bool run_finish(const RunState&) override { return true; }

  std::vector<std::string> events;
  std::vector<CompletedTest> results;
};

// A test body that counts its runs and does what its kind says. State is static: a test that
// fail-fast abandons may still run after the test that started it returned.
enum class Does { pass, fail, print, check_names };

constexpr std::size_t MAX_TESTS = 64;
std::mutex seen_mutex;
std::vector<std::string> wrong_names;  // under seen_mutex: what check_names found amiss

class Body final : public TestBody {
 public:
  void set(std::atomic<int>& runs, Does does, const char* name) {
    runs_ = &runs;
    does_ = does;
    name_ = name;
  }
  void run() const override {
    ++*runs_;
    switch (does_) {
      case Does::pass:
        return;
      case Does::fail:
        throw TestFailure("failed on purpose");
      case Does::print:
        // No line end: what follows on the same worker must not be appended to it.
        std::cout << "output of " << name_;
        return;
      case Does::check_names:
        check_names();
        return;
    }
  }

 private:
  void check_names() const {
    std::optional<std::string> os_name = current_os_thread_name();
    std::lock_guard<std::mutex> lock(seen_mutex);
    if (os_name && *os_name != name_) wrong_names.push_back(name_ + " ran as " + *os_name);
    if (std::string(thread_display_name()) != name_) {
      wrong_names.push_back(name_ + " shown as " + thread_display_name());
    }
  }
  std::atomic<int>* runs_ = nullptr;
  Does does_ = Does::pass;
  std::string name_;
};

// A registry of `count` tests named t0, t1, ... doing `does`, except `failing` (if in range).
// Never freed, for the same reason as the bodies' state; a new one per run.
struct Registry {
  std::array<std::atomic<int>, MAX_TESTS> runs{};
  std::array<Body, MAX_TESTS> bodies;
  std::array<TestEntry, MAX_TESTS> entries;
  std::array<std::string, MAX_TESTS> names;
  std::vector<SelectedTest> queue;

  void make(std::size_t count, Does does, std::size_t failing = MAX_TESTS) {
    queue.clear();
    for (std::size_t i = 0; i < count; ++i) {
      names[i] = "t" + std::to_string(i);
      bodies[i].set(runs[i], i == failing ? Does::fail : does, names[i].c_str());
      entries[i] = TestEntry{};
      entries[i].name = names[i].c_str();
      entries[i].body = &bodies[i];
      queue.push_back({&entries[i], false});
    }
  }
};

Registry& new_registry(std::size_t count, Does does, std::size_t failing = MAX_TESTS) {
  // Reachable from a static until the process ends, so the leak checker does not count them.
  static auto* const kept = new std::vector<Registry*>;
  auto* made = new Registry;
  kept->push_back(made);
  made->make(count, does, failing);
  return *made;
}

struct PoolRun {
  RecordingReport report;
  bool completed = false;
};

void run(PoolRun& into, const Registry& tests, std::size_t threads, bool fail_fast) {
  install_capture_streams();
  RunnerOptions options;
  options.fail_fast = fail_fast;
  WorkerSettings settings;
  settings.thread_count = threads;
  settings.stack_size = 256 * 1024;
  EventSink sink(into.report, nullptr, false);
  into.completed = run_on_workers(options, tests.queue, settings, sink);
}

// How many tests had started and not ended at most, by the events.
std::size_t most_at_once(const std::vector<std::string>& events) {
  std::size_t running = 0, most = 0;
  for (const std::string& event : events) {
    if (event.rfind("start ", 0) == 0) most = std::max(most, ++running);
    if (event.rfind("end ", 0) == 0) --running;
  }
  return most;
}

TEST(WorkerPool, RunsEveryTestExactlyOnceAndReportsItBetweenItsStartAndEnd) {
  for (std::size_t threads : {1u, 2u, 3u, 8u}) {
    const std::size_t count = 40;
    Registry& tests = new_registry(count, Does::pass);
    PoolRun result;
    run(result, tests, threads, false);
    EXPECT_TRUE(result.completed);
    std::set<std::string> started, ended;
    for (const std::string& event : result.report.events) {
      std::string name = event.substr(event.find(' ') + 1);
      if (event.rfind("start ", 0) == 0) {
        EXPECT_TRUE(started.insert(name).second) << name << " started twice";
      } else {
        EXPECT_TRUE(started.count(name)) << name << " ended before it started";
        EXPECT_TRUE(ended.insert(name).second) << name << " ended twice";
      }
    }
    EXPECT_EQ(ended.size(), count) << threads << " threads";
    EXPECT_LE(most_at_once(result.report.events), threads);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(tests.runs[i].load(), 1) << "t" << i;
    // The tests start in the queue's order, whichever worker takes them.
    std::vector<std::string> starts;
    for (const std::string& event : result.report.events) {
      if (event.rfind("start ", 0) == 0) starts.push_back(event.substr(6));
    }
    for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(starts[i], "t" + std::to_string(i));
  }
}

TEST(WorkerPool, OneThreadStartsEachTestAfterThePreviousResult) {
  Registry& tests = new_registry(3, Does::pass);
  PoolRun result;
  run(result, tests, 1, false);
  EXPECT_EQ(result.report.events, (std::vector<std::string>{"start t0", "end t0", "start t1",
                                                            "end t1", "start t2", "end t2"}));
}

TEST(WorkerPool, FailFastStartsNothingAfterTheFailureAndDeliversNothingMore) {
  for (std::size_t threads : {1u, 2u, 4u}) {
    const std::size_t count = 30, failing = 5;
    Registry& tests = new_registry(count, Does::pass, failing);
    PoolRun result;
    run(result, tests, threads, true);
    EXPECT_FALSE(result.completed);
    const std::vector<std::string>& events = result.report.events;
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "end t5") << threads << " threads";
    std::size_t started = 0;
    for (const std::string& event : events) started += event.rfind("start ", 0) == 0;
    // Tests never started never ran, now or later (a stopped run starts nothing).
    for (std::size_t i = started; i < count; ++i) EXPECT_EQ(tests.runs[i].load(), 0) << "t" << i;
    EXPECT_LT(started, count);
    if (threads == 1) {
      EXPECT_EQ(started, failing + 1);
    }
  }
}

TEST(WorkerPool, ATestsThreadCarriesItsNameWhileItRuns) {
  for (std::size_t threads : {1u, 3u}) {
    Registry& tests = new_registry(12, Does::check_names);
    {
      std::lock_guard<std::mutex> lock(seen_mutex);
      wrong_names.clear();
    }
    PoolRun result;
    run(result, tests, threads, false);
    std::lock_guard<std::mutex> lock(seen_mutex);
    EXPECT_EQ(wrong_names, std::vector<std::string>{}) << threads << " threads";
  }
}

TEST(WorkerPool, EachTestCapturesOnlyWhatItPrinted) {
  for (std::size_t threads : {1u, 2u}) {
    Registry& tests = new_registry(10, Does::print);
    PoolRun result;
    run(result, tests, threads, false);
    ASSERT_EQ(result.report.results.size(), 10u);
    for (const CompletedTest& test : result.report.results) {
      EXPECT_EQ(test.captured, "output of " + std::string(test.entry.name));
    }
  }
}

}  // namespace
}  // namespace runner

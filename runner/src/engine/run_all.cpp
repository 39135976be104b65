#include "engine/run_all.h"

#include <chrono>
#include <deque>
#include <map>

#include "engine/run_events.h"
#include "engine/run_test.h"
#include "engine/runner_options.h"
#include "engine/select.h"
#include "engine/shuffle.h"
#include "engine/slow_test_limit.h"
#include "engine/thread_count.h"
#include "runner/report.h"
#include "util/fatal.h"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

struct QueuedTest {
  std::size_t id;
  TestEntry entry;
};

bool stops_fail_fast(const RunnerOptions& options, const CompletedTest& test) {
  OutcomeKind kind = test.outcome.kind;
  return options.fail_fast &&
         (kind == OutcomeKind::Failed || kind == OutcomeKind::FailedWithMessage ||
          kind == OutcomeKind::TimeLimitExceeded);
}

std::optional<std::uint64_t> run_seed(const RunnerOptions& options) {
  if (options.shuffle_seed) return options.shuffle_seed;
  if (!options.shuffle) return std::nullopt;
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) fatal("Failed to get system time: the clock is before 1970");
  // Reduced modulo 2^64 by the unsigned conversion.
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
}

class TestLoop {
 public:
  TestLoop(const RunnerOptions& options, EventSink& sink)
      : options_(options), sink_(sink), channel_(std::make_shared<ResultChannel>()) {}

  // Both return false when fail-fast ended the run early.
  bool serial(const std::vector<QueuedTest>& tests) {
    for (const QueuedTest& test : tests) {
      sink_.deliver(TestStarted{test.entry});
      auto thread = run_one(options_, !options_.run_tests, test.id, test.entry, channel_);
      CompletedTest done = channel_->receive();
      if (thread) thread->join();
      bool stop = stops_fail_fast(options_, done);
      sink_.deliver(TestFinished{std::move(done)});
      if (stop) return false;
    }
    return true;
  }

  bool parallel(const std::vector<QueuedTest>& tests, std::size_t thread_count) {
    std::size_t next = 0;
    while (next < tests.size() || !running_.empty()) {
      while (running_.size() < thread_count && next < tests.size()) start(tests[next++]);
      CompletedTest done = wait_for_result();
      auto it = running_.find(done.id);
      if (it == running_.end()) fatal("internal error: a result arrived for a test not running");
      if (it->second) it->second->join();
      running_.erase(it);
      bool stop = stops_fail_fast(options_, done);
      sink_.deliver(TestFinished{std::move(done)});
      if (stop) return false;  // tests still running are abandoned; their threads detach
    }
    return true;
  }

 private:
  struct Deadline {
    std::size_t id;
    Clock::time_point when;
    TestEntry entry;
  };

  void start(const QueuedTest& test) {
    Clock::time_point deadline = Clock::now() + slow_test_limit();
    sink_.deliver(TestStarted{test.entry});
    running_[test.id] = run_one(options_, !options_.run_tests, test.id, test.entry, channel_);
    deadlines_.push_back({test.id, deadline, test.entry});
  }

  CompletedTest wait_for_result() {
    for (;;) {
      std::optional<CompletedTest> done;
      if (deadlines_.empty()) {
        done = channel_->receive();
      } else {
        done = channel_->receive_until(deadlines_.front().when);
      }
      report_slow_tests();
      if (done) return std::move(*done);
    }
  }

  void report_slow_tests() {
    Clock::time_point now = Clock::now();
    while (!deadlines_.empty() && deadlines_.front().when <= now) {
      if (running_.count(deadlines_.front().id) != 0) {
        sink_.deliver(TestSlow{deadlines_.front().entry});
      }
      deadlines_.pop_front();
    }
  }

  const RunnerOptions& options_;
  EventSink& sink_;
  // Shared with the test threads: abandoned tests may still send after the run ends.
  std::shared_ptr<ResultChannel> channel_;
  std::map<std::size_t, std::unique_ptr<OsThread>> running_;
  std::deque<Deadline> deadlines_;
};

void check_counts(const RunState& state) {
  if (state.passed + state.failed + state.ignored + state.measured != state.total) {
    fatal("internal error: the counts of finished tests do not add up to the total");
  }
}

}  // namespace

bool run_all(const RunnerOptions& options, std::span<const TestEntry* const> registry,
             Report& report) {
  std::unique_ptr<LogFile> log_file;
  if (options.logfile) log_file = LogFile::create(*options.logfile);
  EventSink sink(report, std::move(log_file));
  Clock::time_point start = Clock::now();

  std::vector<TestEntry> selected = select_tests(options, registry);
  std::vector<TestEntry> tests, benchmarks;
  for (const TestEntry& entry : selected) {
    // Without --bench a benchmark runs as a plain test: its body once, unmeasured.
    (options.run_benchmarks && entry.bench != nullptr ? benchmarks : tests).push_back(entry);
  }
  sink.deliver(FilteredOut{registry.size() - selected.size()});
  std::optional<std::uint64_t> seed = run_seed(options);
  sink.deliver(RunStarted{selected.size(), seed});
  std::size_t thread_count = effective_thread_count(options);
  if (seed) shuffle_tests(*seed, tests);

  std::vector<QueuedTest> queue;
  for (const TestEntry& entry : tests) queue.push_back({queue.size(), entry});
  TestLoop loop(options, sink);
  bool completed = thread_count == 1 ? loop.serial(queue) : loop.parallel(queue, thread_count);

  if (completed && options.run_benchmarks) {
    std::size_t id = queue.size();
    for (const TestEntry& entry : benchmarks) {
      sink.deliver(TestStarted{entry});
      sink.deliver(TestFinished{run_benchmark(options, id++, entry)});
    }
  }
  sink.state().exec_time = Clock::now() - start;
  if (!options.fail_fast) check_counts(sink.state());
  return report.run_finish(sink.state());
}

}  // namespace runner

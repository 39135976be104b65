#include "engine/run_all.h"

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/crash_guard.h"
#include "engine/fatal.h"
#include "engine/run_deadline.h"
#include "engine/run_events.h"
#include "engine/run_test.h"
#include "engine/runner_options.h"
#include "engine/select.h"
#include "engine/shuffle.h"
#include "engine/slow_test_limit.h"
#include "runner/report.h"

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
          kind == OutcomeKind::Crashed || kind == OutcomeKind::TimeLimitExceeded);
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
  // The stack size is read once per run, not once per test.
  TestLoop(const RunnerOptions& options, EventSink& sink)
      : options_(options), sink_(sink), stack_size_(test_stack_size(options)) {}

  // Both return false when fail-fast ended the run early.
  bool serial(const std::vector<QueuedTest>& tests) {
    for (const QueuedTest& test : tests) {
      sink_.deliver(TestStarted{test.entry});
      // No channel: the end of the test's thread is the arrival of its result, so the main
      // thread wakes once per test, as for a bare create-and-join.
      StartedTest started(options_, !options_.run_tests, stack_size_, test.id, test.entry, nullptr);
      started.join();
      CompletedTest done = started.take_result();
      bool stop = stops_fail_fast(options_, done);
      sink_.deliver(TestFinished{std::move(done)});
      if (stop) return false;
    }
    return true;
  }

  bool parallel(const std::vector<QueuedTest>& tests, std::size_t thread_count) {
    // At most thread_count ids wait at once (one per running test), so sends never allocate.
    done_ = std::make_shared<DoneChannel>(thread_count);
    std::size_t next = 0;
    bool stopped = false;
    while (!stopped && (next < tests.size() || !running_.empty())) {
      while (running_.size() < thread_count && next < tests.size()) start(tests[next++]);
      join_finished();
      std::size_t id = wait_for_result();
      auto it = running_.find(id);
      if (it == running_.end()) fatal("internal error: a result arrived for a test not running");
      CompletedTest done = it->second.take_result();
      // Joined later (join_finished): by then its thread has usually ended, so the main
      // thread does not sleep a second time per test waiting for the thread's exit.
      finished_.push_back(running_.extract(it));
      stopped = stops_fail_fast(options_, done);
      sink_.deliver(TestFinished{std::move(done)});
      // When stopped, tests still running are abandoned; their threads detach.
    }
    join_finished();
    return !stopped;
  }

 private:
  using Running = std::map<std::size_t, StartedTest>;

  struct Deadline {
    std::size_t id;
    Clock::time_point when;
  };

  void start(const QueuedTest& test) {
    Clock::time_point deadline = Clock::now() + slow_test_limit();
    sink_.deliver(TestStarted{test.entry});
    running_.try_emplace(test.id, options_, !options_.run_tests, stack_size_, test.id, test.entry,
                         done_);
    deadlines_.push_back({test.id, deadline});
  }

  // Joins the threads of tests whose results have been delivered.
  void join_finished() {
    for (Running::node_type& node : finished_) node.mapped().join();
    finished_.clear();
  }

  std::size_t wait_for_result() {
    for (;;) {
      drop_finished_deadlines();
      std::optional<std::size_t> done;
      if (deadlines_.empty()) {
        done = done_->receive();
      } else {
        done = done_->receive_until(deadlines_.front().when);
      }
      report_slow_tests();
      if (done) return *done;
    }
  }

  // A finished test's deadline is of no more use; without this the main thread would wake at
  // it for nothing.
  void drop_finished_deadlines() {
    while (!deadlines_.empty() && running_.count(deadlines_.front().id) == 0) {
      deadlines_.pop_front();
    }
  }

  void report_slow_tests() {
    Clock::time_point now = Clock::now();
    while (!deadlines_.empty() && deadlines_.front().when <= now) {
      auto it = running_.find(deadlines_.front().id);
      if (it != running_.end()) sink_.deliver(TestSlow{it->second.entry()});
      deadlines_.pop_front();
    }
  }

  const RunnerOptions& options_;
  EventSink& sink_;
  const std::size_t stack_size_;
  // Shared with the test threads: abandoned tests may still send after the run ends.
  std::shared_ptr<DoneChannel> done_;
  Running running_;
  std::vector<Running::node_type> finished_;
  std::deque<Deadline> deadlines_;
};

}  // namespace

bool run_all(const RunPlan& plan, std::span<const TestEntry* const> registry, Report& report) {
  const RunnerOptions& options = plan.options;
  std::unique_ptr<LogFile> log_file;
  if (options.logfile)
    log_file = LogFile::create(*options.logfile, options.time_options.has_value());
  EventSink sink(report, std::move(log_file));
  // Until the run ends, a crash or a request to terminate still completes the reports.
  CrashGuard guard(!options.isolated_child, sink);

  std::vector<TestEntry> selected = select_tests(options, registry);
  if (options.shard) selected = keep_shard(*options.shard, std::move(selected));
  std::vector<TestEntry> tests, benchmarks;
  for (const TestEntry& entry : selected) {
    // Without --bench a benchmark runs as a plain test: its body once, unmeasured.
    (options.run_benchmarks && entry.bench != nullptr ? benchmarks : tests).push_back(entry);
  }
  sink.deliver(FilteredOut{registry.size() - selected.size()});
  std::optional<std::uint64_t> seed = run_seed(options);
  if (seed) shuffle_tests(*seed, tests);
  std::vector<QueuedTest> queue;
  for (const TestEntry& entry : tests) queue.push_back({queue.size(), entry});
  // The order in which the tests start: the queue, then the benchmarks.
  std::vector<TestEntry> order = tests;
  order.insert(order.end(), benchmarks.begin(), benchmarks.end());
  sink.deliver(RunStarted{selected.size(), seed, std::move(order)});
  // Armed once the sink knows every selected test, so that an end at the deadline lists those
  // that never started. A child of the isolated mode has none: its parent keeps the time.
  std::optional<RunDeadline> deadline;
  if (options.engine_timeout && !options.isolated_child) deadline.emplace(*options.engine_timeout);
  std::size_t thread_count = plan.thread_count;
  TestLoop loop(options, sink);
  bool completed = thread_count == 1 ? loop.serial(queue) : loop.parallel(queue, thread_count);

  if (completed && options.run_benchmarks) {
    std::size_t id = queue.size();
    for (const TestEntry& entry : benchmarks) {
      sink.deliver(TestStarted{entry});
      sink.deliver(TestFinished{run_benchmark(options, id++, entry)});
    }
  }
  // Every test has ended: what is left is the summary, which the deadline must not cut short.
  deadline.reset();
  return sink.finish(!options.fail_fast);
}

}  // namespace runner

#include "engine/run_all.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "engine/crash_guard.h"
#include "engine/fatal.h"
#include "engine/run_deadline.h"
#include "engine/run_events.h"
#include "engine/run_test.h"
#include "engine/runner_options.h"
#include "engine/running_tests.h"
#include "engine/select.h"
#include "engine/shuffle.h"
#include "engine/worker_pool.h"
#include "report/listeners.h"
#include "runner/report.h"

namespace runner {
namespace {

std::optional<std::uint64_t> run_seed(const RunnerOptions& options) {
  if (options.shuffle_seed) return options.shuffle_seed;
  if (!options.shuffle) return std::nullopt;
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) fatal("Failed to get system time: the clock is before 1970");
  // Reduced modulo 2^64 by the unsigned conversion.
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
}

}  // namespace

bool run_all(const RunPlan& plan, std::span<const TestEntry* const> registry, Report& report) {
  const RunnerOptions& options = plan.options;
  std::unique_ptr<LogFile> log_file;
  if (options.logfile)
    log_file = LogFile::create(*options.logfile, options.time_options.has_value());
  EventSink sink(report, std::move(log_file), options.show_output || last_run_has_listeners());
  // A failure on a thread that no test owns, when no single test can take it, fails the run.
  UnownedFailureWatch unowned;
  wait_for_listeners();
  // Until the run ends, a crash or a request to terminate still completes the reports.
  CrashGuard guard(!options.isolated_child, sink);

  // Pointers into the registry, not copies: a run of many tests keeps little per test.
  std::vector<SelectedTest> selected = select_entries(options, registry);
  if (options.shard) selected = keep_shard(*options.shard, std::move(selected));
  const std::size_t selected_count = selected.size();
  std::vector<SelectedTest> benchmarks;
  if (options.run_benchmarks) {
    // Without --bench a benchmark runs as a plain test: its body once, unmeasured.
    auto is_benchmark = [](const SelectedTest& test) { return test.entry->bench != nullptr; };
    std::copy_if(selected.begin(), selected.end(), std::back_inserter(benchmarks), is_benchmark);
    std::erase_if(selected, is_benchmark);
  }
  std::vector<SelectedTest>& queue = selected;
  sink.deliver(FilteredOut{registry.size() - selected_count});
  std::optional<std::uint64_t> seed = run_seed(options);
  if (seed) shuffle_tests(*seed, queue);
  // The order in which the tests start: the queue, then the benchmarks.
  std::vector<SelectedTest> order = queue;
  order.insert(order.end(), benchmarks.begin(), benchmarks.end());
  sink.deliver(RunStarted{selected_count, seed, std::move(order)});
  // Armed once the sink knows every selected test, so that an end at the deadline lists those
  // that never started. A child of the isolated mode has none: its parent keeps the time.
  std::optional<RunDeadline> deadline;
  if (options.engine_timeout && !options.isolated_child) deadline.emplace(*options.engine_timeout);
  WorkerSettings workers;
  workers.thread_count = plan.thread_count;
  workers.stack_size = test_stack_size(options);
  // A run of one test at a time has never told of slow tests.
  workers.notice_slow = plan.thread_count > 1;
  bool completed = run_on_workers(options, queue, workers, sink);

  if (completed && options.run_benchmarks) {
    std::size_t id = queue.size();
    for (const SelectedTest& test : benchmarks) {
      TestEntry entry = test.as_run();
      sink.deliver(TestStarted{entry});
      sink.deliver(TestFinished{run_benchmark(options, id++, entry)});
    }
  }
  // Every test has ended: what is left is the summary, which the deadline must not cut short.
  deadline.reset();
  wait_for_listeners();
  bool passed = sink.finish(!options.fail_fast);
  return unowned.report() && passed;
}

}  // namespace runner

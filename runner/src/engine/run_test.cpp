#include "engine/run_test.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <utility>

#include "engine/bench_measurement.h"
#include "engine/bench_summary.h"
#include "engine/capture.h"
#include "engine/escaped_exception.h"
#include "engine/failure_report.h"
#include "engine/fatal.h"
#include "engine/isolated_test.h"
#include "engine/outcome.h"
#include "engine/runner_options.h"
#include "engine/test_context.h"
#include "runner/report.h"
#include "util/text.h"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

std::string entry_position(const TestEntry& entry) {
  if (entry.source_path == nullptr || *entry.source_path == '\0') return "<unknown>";
  return source_position(entry.source_path, entry.start_line, entry.start_col);
}

// A failure that did not come through fail() gets its report here, at the entry's position.
FailurePayload reported(const TestEntry& entry, FailurePayload payload) {
  print_failure_report(entry_position(entry), escaped_message(payload));
  return payload;
}

// How the entry's function ended: nullopt when it returned success or skipped (then `skipped`
// holds the reason).
std::optional<FailurePayload> call_entry(const TestEntry& entry, Bencher& bencher,
                                         std::optional<std::string>& skipped) {
  try {
    if (entry.test != nullptr) {
      if (std::optional<std::string> error = entry.test()) {
        return reported(entry, {true, *error});
      }
    } else if (entry.body != nullptr) {
      entry.body->run();
    } else {
      entry.bench(bencher);
    }
    return std::nullopt;
  } catch (const TestFailure& failure) {
    return FailurePayload{true, failure.message()};  // fail() printed its report already
  } catch (const TestSkipped& skip) {
    skipped = skip.reason();
    return std::nullopt;
  } catch (...) {
    return reported(entry, escaped_payload());
  }
}

// The test's failure is the first one recorded in its context (one the test caught, or one
// of a helper thread), else whatever ended its function.
std::optional<FailurePayload> call_test(const TestEntry& entry, TestContext& context,
                                        Bencher& bencher, std::optional<std::string>& skipped) {
  std::optional<FailurePayload> ended = call_entry(entry, bencher, skipped);
  if (std::optional<FailurePayload> recorded = context.failure()) return recorded;
  return ended;
}

struct TestRun {
  std::optional<FailurePayload> failure;
  std::optional<std::string> skipped;  // the reason, when the test skipped itself
  std::chrono::nanoseconds exec_time{};
  std::string captured;
};

// Calls the test with the calling thread's name and test context set to the test's, then
// restores both. The time is always measured, time options or not: the report files carry it,
// and a clock read per test costs next to nothing.
TestRun call_in_context(const TestEntry& entry, TestContext& context, Bencher& bencher) {
  TestContext* previous = thread_context();
  const char* previous_name = thread_display_name();
  set_thread_display_name(entry.name);
  set_thread_context(&context);
  auto start = Clock::now();
  TestRun run;
  {
    LiveCapture live(context, entry.name);
    run.failure = call_test(entry, context, bencher, run.skipped);
  }
  run.exec_time = Clock::now() - start;
  set_thread_context(previous);
  set_thread_display_name(previous_name);
  // Taken, not copied: what a helper thread still writes after the test lands nowhere either way.
  if (context.captures()) run.captured = context.take();
  return run;
}

// A text that lives as long as the process, for a skipped test's reason: the reports take it
// as the entry's ignore message, a pointer that every copy of the entry shares.
const char* lasting_text(std::string text) {
  static std::mutex* const mutex = new std::mutex;
  static auto* const texts = new std::deque<std::string>;
  std::lock_guard<std::mutex> lock(*mutex);
  return texts->emplace_back(std::move(text)).c_str();
}

// The outcome of a test that ran on a thread, and the entry as its reports see it.
TestOutcome judge(TestEntry& entry, const TestRun& run,
                  const std::optional<TimeOptions>& time_options) {
  if (!run.failure && run.skipped) {
    entry.ignore_message = lasting_text(*run.skipped);
    return {OutcomeKind::Ignored, {}, {}};
  }
  return classify_outcome(entry, run.failure ? &*run.failure : nullptr, time_options,
                          run.exec_time);
}

}  // namespace

// What a test's thread needs, made by the thread that starts the test. Shared by that thread
// and the test's thread, and freed by whichever lets go last: normally the starting thread,
// after the join, so the test's thread never frees (nor allocates) anything for the runner.
// (glibc gives a thread its own allocator cache on its first malloc or free, and tears it
// down at the thread's exit: thousands of instructions a test thread need not spend.) In the
// isolated mode the test's thread allocates freely: starting a child costs far more.
class TestJob final : public ThreadTask {
 public:
  TestJob(std::size_t id, const TestEntry& entry, const RunnerOptions& options,
          std::shared_ptr<DoneChannel> done)
      : entry_(entry), time_options_(options.time_options), done_(std::move(done)) {
    result_.id = id;
    context_ = std::make_shared<TestContext>(!options.no_capture);
  }

  // The test is to run in a child process with these settings instead of on this process's
  // thread.
  void isolate(IsolatedSettings settings) { isolated_ = std::move(settings); }

  // The test's thread: named after the test, runs it, lets go of the job.
  void run() override {
    set_os_thread_name(entry_.name);
    execute();
    release();
  }

  // Runs the test on the calling thread (or its child process, waited for on the calling
  // thread); its result is ready after.
  void execute() {
    if (isolated_) return execute_isolated();
    Bencher once = BenchMeasurement::make(false);
    TestRun run = call_in_context(entry_, *context_, once);
    result_.entry = entry_;
    result_.outcome = judge(result_.entry, run, time_options_);
    result_.exec_time = run.exec_time;
    result_.captured = std::move(run.captured);
    ready();
  }

  // Makes the Ignored result ready without running the test.
  void ignore() {
    result_.entry = entry_;
    result_.outcome = {OutcomeKind::Ignored, {}, {}};
    ready();
  }

  void retain() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  CompletedTest take_result() { return std::move(result_); }
  const TestEntry& entry() const { return entry_; }

 private:
  ~TestJob() = default;
  void execute_isolated() {
    IsolatedRun run = run_isolated(*isolated_, entry_);
    result_.entry = entry_;
    result_.outcome = std::move(run.outcome);
    if (result_.outcome.kind == OutcomeKind::Ignored && !result_.outcome.message.empty()) {
      result_.entry.ignore_message = lasting_text(std::move(result_.outcome.message));
      result_.outcome.message.clear();
    }
    result_.exec_time = run.exec_time;
    result_.captured = std::move(run.captured);
    ready();
  }

  // The result may be read as soon as this sends: nothing touches it afterwards.
  void ready() {
    if (done_) done_->send(result_.id);
  }

  std::atomic<int> refs_{1};
  TestEntry entry_;  // a copy: an abandoned test's thread may outlive the run's own copies
  std::optional<TimeOptions> time_options_;
  std::shared_ptr<DoneChannel> done_;
  std::shared_ptr<TestContext> context_;
  std::optional<IsolatedSettings> isolated_;
  CompletedTest result_;
};

StartedTest::StartedTest(const RunnerOptions& options, bool force_ignore, std::size_t stack_size,
                         std::size_t id, const TestEntry& entry, std::shared_ptr<DoneChannel> done)
    : job_(new TestJob(id, entry, options, std::move(done))) {
  if (force_ignore || entry.ignore) {
    job_->ignore();
    return;
  }
  if (runs_isolated(options) || needs_own_process(entry, options)) {
    try {
      job_->isolate(isolated_settings(options));
    } catch (...) {
      std::exchange(job_, nullptr)->release();
      throw;
    }
  }
  SpawnError error = SpawnError::none;
  std::string error_text;
  job_->retain();  // the thread's share
  thread_ = start_os_thread(*job_, stack_size, error, error_text);
  if (thread_) return;
  job_->release();  // no thread took it
  if (error == SpawnError::would_block) {
    job_->execute();
    return;
  }
  std::exchange(job_, nullptr)->release();
  fatal("failed to spawn thread to run test: " + error_text);
}

StartedTest::~StartedTest() {
  if (job_ != nullptr) job_->release();
}

void StartedTest::join() {
  thread_.join();
}

CompletedTest StartedTest::take_result() {
  return job_->take_result();
}

const TestEntry& StartedTest::entry() const {
  return job_->entry();
}

std::size_t test_stack_size(const RunnerOptions& options) {
  // Room for deep recursion in a test without asking every test for it.
  constexpr std::size_t DEFAULT_STACK = 2 * 1024 * 1024;
  return options.min_stack.value_or(DEFAULT_STACK);
}

CompletedTest run_benchmark(const RunnerOptions& options, std::size_t id, const TestEntry& entry) {
  Bencher bencher = BenchMeasurement::make(true);
  auto context = std::make_shared<TestContext>(!options.no_capture);
  TestRun run = call_in_context(entry, *context, bencher);
  TestEntry reported = entry;
  TestOutcome outcome = judge(reported, run, options.time_options);
  if (outcome.kind == OutcomeKind::Ok) {
    outcome = {OutcomeKind::Benchmarked, {}, summarize(bencher)};
  }
  return CompletedTest{id, reported, std::move(outcome), run.exec_time, std::move(run.captured)};
}

}  // namespace runner

// What someone writing a report of their own needs: the Report interface and what it receives.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/test_entry.h"

namespace runner {

// What a measured benchmark yields: nanoseconds per iteration and throughput.
struct BenchSummary {
  double median_ns = 0;
  double min_ns = 0;
  double max_ns = 0;
  std::uint64_t mb_per_second = 0;  // 0: the benchmark declared no byte count
  double total_ns = 0;              // the sum of all samples
};

// "   1,234.00 ns/iter (+/- 5.00)" and an optional " = N MB/s".
std::string bench_summary_text(const BenchSummary& summary);

// Crashed: the test ended the process it ran in (a crash, an abort, an exit) or its child
// process in the isolated mode; the message says how ("terminated by signal 11 (SIGSEGV)").
enum class OutcomeKind {
  Ok,
  Failed,
  FailedWithMessage,
  Ignored,
  Benchmarked,
  TimeLimitExceeded,
  Crashed
};

// True for the kinds by which a test fails.
inline bool is_failure(OutcomeKind kind) {
  return kind == OutcomeKind::Failed || kind == OutcomeKind::FailedWithMessage ||
         kind == OutcomeKind::Crashed || kind == OutcomeKind::TimeLimitExceeded;
}

// How one test ended.
struct TestOutcome {
  OutcomeKind kind = OutcomeKind::Ok;
  std::string message;  // FailedWithMessage, Crashed: the runner's own words
  BenchSummary bench;   // Benchmarked: the measurement
};

// One finished test as the report receives it.
struct CompletedTest {
  std::size_t id = 0;  // position among the selected entries
  TestEntry entry;
  TestOutcome outcome;
  std::optional<std::chrono::nanoseconds> exec_time;  // always measured
  std::string captured;                               // what the test printed
};

// What a finished test printed, as the run keeps it until its end: in memory, or, once the run
// keeps more than it holds in memory, in a temporary file of its own (removed when the last
// copy goes), so that a run's memory stays bounded however much its failing tests print.
// Copies share the text.
class CapturedOutput {
 public:
  CapturedOutput() = default;
  // Implicit: a list of outputs can be written as a list of texts.
  CapturedOutput(std::string text);
  CapturedOutput(const char* text) : CapturedOutput(std::string_view(text)) {}
  // Keeps a copy of `text`; a long one never whole in memory.
  explicit CapturedOutput(std::string_view text);
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // The whole text (read back when it was set aside).
  std::string text() const;
  // The text to `piece` in order, a piece at a time, each ending after an ASCII byte other
  // than "]" and "<" (or at the text's end), so that pieces decoded or escaped one by one read
  // as the whole would. Returns false when a set-aside text could not be read back.
  bool read(const std::function<void(std::string_view)>& piece) const;

 private:
  struct Kept;
  // Keeps `text`, moving it from `movable` (which holds it) when it stays in memory.
  void keep(std::string_view text, std::string* movable);
  std::shared_ptr<const Kept> kept_;
};

// The run's counters and lists, kept by the runner and handed to the report at the end.
struct RunState {
  std::size_t total = 0, passed = 0, failed = 0, ignored = 0, measured = 0, filtered_out = 0;
  std::optional<std::chrono::nanoseconds> exec_time;
  // Each finished test with what it printed; how it ended came with its result() call. The
  // passing tests are listed only when the run shows their output or has listeners (a run of
  // many tests keeps no record of each); `passed` counts them always.
  std::vector<std::pair<TestEntry, CapturedOutput>> successes, failures, ignores, time_failures;
  // The selected tests that never started because the run ended abnormally first (a crash, a
  // request to terminate), in the order they would have run. Not counted in the numbers above
  // but in `total`.
  std::vector<TestEntry> not_run;
};

// What the reports say of a test in RunState::not_run.
inline constexpr const char* NOT_RUN_MESSAGE = "the run ended before this test ran";

// A failed write to standard output or the log file; ends the run or listing.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The output formats implement this; a call throws OutputError when a write fails. Calls
// never overlap: they come one at a time, in order (a test's start and result from the worker
// thread that runs it, the rest from the thread that called the runner; a listener's on a thread
// of its own while the caller waits), except when the process
// is ending abnormally (a crash, a request to terminate): then the runner's crash watch calls
// result() for each test still running and then run_finish() from a thread of its own, after
// any call in progress has returned, and no call follows.
class Report {
 public:
  virtual ~Report() = default;
  // Listing: before, for each selected entry ("test" or "benchmark"), and after.
  virtual void discovery_start() = 0;
  virtual void discovered(const TestEntry& entry, std::string_view kind) = 0;
  virtual void discovery_finish(std::size_t tests, std::size_t benchmarks, std::size_t ignored) = 0;
  // Run: header, test start, slow-test notice, result, and the closing summary.
  virtual void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) = 0;
  virtual void test_start(const TestEntry& entry) = 0;
  virtual void slow_test(const TestEntry& entry) = 0;
  virtual void result(const CompletedTest& test) = 0;
  // Returns true exactly when no test failed.
  virtual bool run_finish(const RunState& state) = 0;
};

// Adds `listener` beside the report the command line chose: it receives the events of the next
// run in this process (each test's start and result, with its outcome, duration and captured
// output, then the summary), after the chosen report has. Call it before the run starts. A
// listener that throws, or whose check or runner::fail fails, is reported on standard error and
// fails the run; the other reports still receive every event. At the run's deadline a listener
// call still going on is given up. Listeners are not called in the children of the isolated
// mode.
void add_listener(std::unique_ptr<Report> listener);

}  // namespace runner

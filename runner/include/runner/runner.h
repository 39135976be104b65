// The test runner: a registry of TestEntry records goes in, a process exit status comes out.
// Every test runs on a thread of its own, named after the test, with what it writes to
// std::cout, std::cerr and std::clog captured into a buffer of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace runner {

#if defined(__cpp_lib_source_location)
// Where a call was written, as failure reports show it. Code that passes positions on to fail()
// names this type rather than std::source_location, so that it builds with either library.
using SourceLocation = std::source_location;
#else
// The same for a standard library without std::source_location (clang with an older
// libstdc++): the builtins in the default arguments of current() take the values of the call
// whose default argument calls current(), just as std::source_location::current() does.
class SourceLocation {
 public:
  static constexpr SourceLocation current(
      const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
      std::uint_least32_t line = __builtin_LINE(),
      std::uint_least32_t column = __builtin_COLUMN()) noexcept {
    SourceLocation where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    where.column_ = column;
    return where;
  }
  constexpr SourceLocation() noexcept = default;
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }
  constexpr std::uint_least32_t column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  std::uint_least32_t line_ = 0;
  std::uint_least32_t column_ = 0;
};
#endif

// Which time thresholds apply to a test, and how JUnit names it.
enum class TestKind { unit, integration, doctest, unknown };

// Whether a test is expected to fail, and optionally with which text in its failure.
enum class ExpectedFailureKind { none, any, with_message };
struct ExpectedFailure {
  ExpectedFailureKind kind = ExpectedFailureKind::none;
  const char* message = nullptr;  // the substring the failure text must contain (with_message)
};

// Handed to a benchmark function; iter() runs the body repeatedly and measures it.
class Bencher {
 public:
  // Measures `body`; when benchmarks are not being measured it runs the body exactly once.
  template <typename Body>
  void iter(Body&& body) {
    run(std::function<void()>(std::forward<Body>(body)));
  }
  // Bytes processed by one iteration; non-zero adds a MB/s figure to the summary.
  std::uint64_t bytes = 0;

  explicit Bencher(bool measure) : measure_(measure) {}
  // Nanoseconds per iteration of each sample taken by the last iter() call.
  const std::vector<double>& samples() const { return samples_; }

 private:
  void run(const std::function<void()>& body);
  bool measure_;
  std::vector<double> samples_;
};

// A test function returns std::nullopt on success, or an error text.
using TestFunction = std::optional<std::string> (*)();
using BenchFunction = void (*)(Bencher&);

// One registry record. Exactly one of `test` and `bench` is set.
struct TestEntry {
  const char* name = "";
  bool ignore = false;
  const char* ignore_message = nullptr;  // nullptr: absent
  const char* source_path = "";
  unsigned start_line = 0, start_col = 0, end_line = 0, end_col = 0;
  ExpectedFailure expected_failure = {};
  bool compile_fail = false, no_run = false;
  TestKind test_kind = TestKind::unknown;
  TestFunction test = nullptr;
  BenchFunction bench = nullptr;
};

// Warn and critical durations of one test kind; a duration reaches a threshold at equality.
struct TimeThreshold {
  std::chrono::nanoseconds warn{};
  std::chrono::nanoseconds critical{};
};

// Present when test times are reported (--report-time) or enforced (--ensure-time).
struct TimeOptions {
  bool error_on_excess = false;
  TimeThreshold unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
  TimeThreshold integration{std::chrono::milliseconds(500), std::chrono::seconds(1)};
  TimeThreshold doctest{std::chrono::milliseconds(500), std::chrono::seconds(1)};
  // The thresholds of `kind`; the unknown kind always uses 60 s / 120 s.
  TimeThreshold threshold_for(TestKind kind) const;
};

enum class RunIgnored { no, include, only };
enum class ColorConfig { auto_color, always, never };
enum class OutputFormat { pretty, terse, json, junit };

// The runner's configuration; every field holds its default until the command line sets it.
struct RunnerOptions {
  bool list = false;
  std::vector<std::string> filters;
  bool filter_exact = false;
  std::vector<std::string> skip;
  RunIgnored ignored_mode = RunIgnored::no;
  bool exclude_should_panic = false;
  bool run_tests = true;
  bool run_benchmarks = false;
  std::optional<std::string> logfile;
  bool no_capture = false;
  ColorConfig color = ColorConfig::auto_color;
  OutputFormat format = OutputFormat::pretty;
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed;
  std::optional<std::size_t> test_threads;
  std::optional<TimeOptions> time_options;
  bool show_output = false;
  bool fail_fast = false;
  bool force_run_in_process = false;  // accepted and stored; tests always run in-process
};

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

enum class OutcomeKind { Ok, Failed, FailedWithMessage, Ignored, Benchmarked, TimeLimitExceeded };

// How one test ended.
struct TestOutcome {
  OutcomeKind kind = OutcomeKind::Ok;
  std::string message;  // FailedWithMessage: the runner's own words
  BenchSummary bench;   // Benchmarked: the measurement
};

// One finished test as the main thread receives it.
struct CompletedTest {
  std::size_t id = 0;  // position among the selected entries
  TestEntry entry;
  TestOutcome outcome;
  std::optional<std::chrono::nanoseconds> exec_time;  // only with time options
  std::string captured;                               // what the test printed
};

// The run's counters and lists, owned by the main thread.
struct RunState {
  std::size_t total = 0, passed = 0, failed = 0, ignored = 0, measured = 0, filtered_out = 0;
  std::optional<std::chrono::nanoseconds> exec_time;
  std::vector<std::pair<TestEntry, std::string>> successes, failures, ignores, time_failures;
};

// A failed write to standard output or the log file; ends the run or listing.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The output formats implement this; every call comes from the runner's main thread and
// throws OutputError when a write fails.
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
  virtual void result(const CompletedTest& test, const RunState& state) = 0;
  // Returns true exactly when no test failed.
  virtual bool run_finish(const RunState& state) = 0;
};

// The whole runner; returns the process exit status (0 or 101). main() returns it. `args` are
// the command-line words as UTF-8, the program first (see utf8_arguments).
int runner_main(const std::vector<std::string>& args, std::span<const TestEntry* const> registry);

// main()'s command-line words as UTF-8, the program first: argv unchanged on POSIX; on Windows
// read again from the UTF-16 command line, since argv holds them in the ANSI code page.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Raises a test failure: prints the failure report on this thread's standard error, then throws.
[[noreturn]] void fail(std::string_view message, SourceLocation where = SourceLocation::current());

// The exception fail() throws; its what() is the failure message.
class TestFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A handle on the calling thread's output capture, so that threads a test starts can write
// into the same buffer: take it on the test's thread, adopt it on the new one.
class CaptureHandle {
 public:
  CaptureHandle() = default;
  explicit CaptureHandle(std::shared_ptr<void> sink) : sink_(std::move(sink)) {}
  const std::shared_ptr<void>& sink() const { return sink_; }

 private:
  std::shared_ptr<void> sink_;
};
CaptureHandle current_capture();
// Makes `handle` the calling thread's capture for as long as the returned guard lives.
class CaptureAdoption {
 public:
  explicit CaptureAdoption(const CaptureHandle& handle);
  ~CaptureAdoption();
  CaptureAdoption(const CaptureAdoption&) = delete;
  CaptureAdoption& operator=(const CaptureAdoption&) = delete;

 private:
  std::shared_ptr<void> previous_;
};

}  // namespace runner

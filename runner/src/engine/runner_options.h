// The runner's configuration, as the command line and the environment settings give it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/report_settings.h"
#include "report/time_options.h"
#include "runner/test_entry.h"

namespace runner {

enum class RunIgnored { no, include, only };

// TESTRUN_THREADS as the parser read it. A malformed value is kept, not rejected: it is fatal
// only where a run needs the thread count (see effective_thread_count), so --list and --help
// still work with it.
struct ThreadsSetting {
  std::string text;                  // the value as the environment gave it
  std::optional<std::size_t> count;  // the positive count, or nullopt when `text` is malformed
};

// This process's part of a sharded run: shard `index` of `total` (index < total).
struct Shard {
  std::size_t index = 0;
  std::size_t total = 1;
};

// The runner's configuration; every field holds its default until the command line sets it.
// The environment settings are read into it once, by the parser; nothing below reads them.
struct RunnerOptions {
  bool list = false;
  std::vector<std::string> filters;
  bool filter_exact = false;
  // A test engine's filter (TESTBRIDGE_TEST_ONLY): it takes the place of `filters` and matches
  // any part of a name, whatever `filter_exact` says.
  std::optional<std::string> engine_filter;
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
  // TESTRUN_THREADS; read only when --test-threads is not given.
  std::optional<ThreadsSetting> threads_setting;
  // TESTRUN_MIN_STACK, the stack size of test threads in bytes; nullopt (the default of 2 MiB
  // applies) when absent or not 1 to 19 decimal digits.
  std::optional<std::size_t> min_stack;
  std::optional<TimeOptions> time_options;
  bool show_output = false;
  bool fail_fast = false;
  bool force_run_in_process = false;  // accepted and stored; tests always run in-process
  // TESTRUN_BACKTRACE=1: a failure report ends with the failing thread's backtrace.
  bool backtrace = false;
  // TESTRUN_ISOLATE=1: every test runs in a child process of this program.
  bool isolate = false;
  // This process is such a child: no crash handler, no report files, no sharding.
  bool isolated_child = false;
  // The engine's shard variables; only this shard of the selection runs.
  std::optional<Shard> shard;
  // Created when the shard variables are honoured, to say that this program shards.
  std::optional<std::string> shard_status_file;
  // JUnit reports written to files besides the console (XML_OUTPUT_FILE, TESTRUN_JUNIT_FILE).
  std::vector<std::string> junit_files;
  // The JSON event stream written to a file besides the console (TESTRUN_JSON_FILE).
  std::optional<std::string> json_file;
  // The HTML run report written to a file besides the console (TESTRUN_HTML_FILE).
  std::optional<std::string> html_file;
  // How long the engine lets the whole run take before it kills the process (TEST_TIMEOUT,
  // else TESTRUN_TIMEOUT, in seconds); the runner ends the run itself shortly before.
  std::optional<std::chrono::seconds> engine_timeout;
  // Exists from the start of the run to its normal end, so that a crash leaves it behind.
  std::optional<std::string> premature_exit_file;
};

}  // namespace runner

#include "engine/isolated_test.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/capture.h"
#include "engine/child_events.h"
#include "engine/child_status.h"
#include "engine/fatal.h"
#include "platform/env.h"
#include "platform/parent_death.h"
#include "platform/self_path.h"
#include "util/stdout_writer.h"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

// Settings a child must not take from the parent: the parent chose the test, the threads, the
// capture and the order, and writes the report files and sharding marks itself.
constexpr const char* SETTINGS_KEPT_FROM_CHILD[] = {
    ENV_ISOLATE,           ENV_THREADS,     ENV_NOCAPTURE,           ENV_SHUFFLE,
    ENV_SHUFFLE_SEED,      ENV_JUNIT_FILE,  ENV_JSON_FILE,           ENV_XML_OUTPUT_FILE,
    ENV_TOTAL_SHARDS,      ENV_SHARD_INDEX, ENV_GTEST_TOTAL_SHARDS,  ENV_GTEST_SHARD_INDEX,
    ENV_SHARD_STATUS_FILE, ENV_TEST_FILTER, ENV_PREMATURE_EXIT_FILE,
};

const std::string& self_path() {
  struct Found {
    std::optional<std::string> path;
    std::string error;
  };
  static const Found found = [] {
    Found result;
    result.path = self_executable_path(result.error);
    return result;
  }();
  if (!found.path) fatal("the isolated mode cannot start this program again: " + found.error);
  return *found.path;
}

std::vector<std::string> child_args(const RunnerOptions& options) {
  // One test, reported as a JSON event with its output whether it passes or not, and with its
  // time: the test's own, without the child's start, is the time the reports give it.
  std::vector<std::string> args = {
      "-Z", "unstable-options", "--format", "json", "--show-output", "--test-threads", "1"};
  if (options.ignored_mode != RunIgnored::no) args.emplace_back("--include-ignored");
  bool ensure_time = options.time_options && options.time_options->error_on_excess;
  args.emplace_back(ensure_time ? "--ensure-time" : "--report-time");
  if (options.no_capture) args.emplace_back("--nocapture");
  return args;
}

std::vector<subprocess::EnvChange> child_env(const RunnerOptions& options) {
  // The child ends when this process does, however it ends (see end_with_parent).
  std::vector<subprocess::EnvChange> env = {
      {ENV_UNSTABLE, "1"}, {ENV_ISOLATED_CHILD, "1"}, {ENV_PARENT_PROCESS, own_process_number()}};
  for (const char* name : SETTINGS_KEPT_FROM_CHILD) env.push_back({name, std::nullopt});
  // A child measures its test's time even when the run has no time options; the thresholds of
  // those, which the run never read, must not fail the child.
  if (!options.time_options) {
    for (const char* name : {ENV_TIME_UNIT, ENV_TIME_INTEGRATION, ENV_TIME_DOCTEST})
      env.push_back({name, std::nullopt});
  }
  return env;
}

// The children running now, for end_isolated_children. Never destroyed: a process may end
// through exit() while test threads still run.
std::mutex& children_mutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}
std::vector<subprocess::Child*>& children() {
  static auto* running = new std::vector<subprocess::Child*>();
  return *running;
}
bool children_ended = false;  // by end_isolated_children: no child starts afterwards

// Keeps a started child on the list of running children while alive.
class RunningChild {
 public:
  explicit RunningChild(subprocess::Child& child) : child_(child) {
    std::lock_guard<std::mutex> lock(children_mutex());
    if (children_ended) child_.end_group();
    children().push_back(&child_);
  }
  ~RunningChild() {
    std::lock_guard<std::mutex> lock(children_mutex());
    std::erase(children(), &child_);
  }
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

 private:
  subprocess::Child& child_;
};

// Writes what a child wrote past its capture to one of our streams, under the stream's lock
// so that it does not land inside a line of the report. A failed write is the report's to
// notice on its next write.
void pass_through(std::FILE* stream, std::mutex& lock, std::string_view bytes) {
  if (bytes.empty()) return;
  std::lock_guard<std::mutex> guard(lock);
  standard_stream_write(stream, bytes);
  std::fflush(stream);
}

// Capture mode: both streams are read to their ends, then judged. Returns the error that
// cost the child's watch, if any.
std::optional<std::string> collect(subprocess::Child& child, const TestEntry& entry,
                                   Clock::time_point deadline, ChildEnd& end) {
  subprocess::Communicated done =
      subprocess::communicate(child, std::nullopt, deadline, AFTER_EXIT_GRACE);
  if (auto* error = std::get_if<subprocess::OsError>(&done)) {
    return subprocess::error_display(*error);
  }
  if (std::holds_alternative<subprocess::TimedOut>(done)) {
    end.timed_out = true;
    return std::nullopt;
  }
  auto& finished = std::get<subprocess::Finished>(done);
  end.status = finished.status;
  ChildEventReader reader(entry.name);
  end.outside = reader.feed(finished.out);
  end.outside += reader.finish();
  end.result = reader.result();
  end.err = std::move(finished.err);
  return std::nullopt;
}

// --no-capture: standard error is the parent's own; standard output passes through line by
// line as it comes, but for the event lines. The child's end is awaited beside the reading:
// once it has ended, its output is read for AFTER_EXIT_GRACE at most, then what it left behind
// is ended, which closes the pipe.
std::optional<std::string> stream(subprocess::Child& child, const TestEntry& entry,
                                  Clock::time_point deadline, ChildEnd& end) {
  child.take_stdin().close();
  subprocess::Pipe out = child.take_stdout();
  std::mutex mutex;
  std::condition_variable reading_ended;
  bool read_all = false;
  std::variant<std::optional<subprocess::ExitStatus>, subprocess::OsError> waited;
  std::thread waiter([&] {
    waited = child.wait_until(deadline);
    auto* status = std::get_if<std::optional<subprocess::ExitStatus>>(&waited);
    if (status != nullptr && !*status) {
      // Past the test's timeout: it ends with everything it started, which closes the pipe.
      child.end_group();
      waited = child.wait_until(Clock::time_point::max());
      end.timed_out = true;
    }
    std::unique_lock<std::mutex> lock(mutex);
    if (!reading_ended.wait_for(lock, AFTER_EXIT_GRACE, [&] { return read_all; })) {
      child.end_group();
    }
  });
  ChildEventReader reader(entry.name);
  char buffer[4096];
  for (;;) {
    auto got = out.read_some(buffer, sizeof buffer);
    std::size_t* count = std::get_if<std::size_t>(&got);
    if (count == nullptr || *count == 0) break;
    pass_through(stdout, stdout_mutex(), reader.feed(std::string_view(buffer, *count)));
  }
  pass_through(stdout, stdout_mutex(), reader.finish());
  out.close();
  {
    std::lock_guard<std::mutex> lock(mutex);
    read_all = true;
  }
  reading_ended.notify_all();
  waiter.join();
  if (auto* error = std::get_if<subprocess::OsError>(&waited)) {
    return subprocess::error_display(*error);
  }
  end.status = *std::get<std::optional<subprocess::ExitStatus>>(waited);
  end.result = reader.result();
  return std::nullopt;
}

// "2 s", "1.5 s", "250 ms".
std::string timeout_text(std::uint64_t milliseconds) {
  if (milliseconds < 1000) return std::to_string(milliseconds) + " ms";
  std::string text = std::to_string(milliseconds / 1000);
  if (std::uint64_t rest = milliseconds % 1000; rest != 0) {
    std::string fraction = std::to_string(rest + 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + " s";
}

IsolatedRun failed_with(std::string message, Clock::time_point start) {
  return {{OutcomeKind::FailedWithMessage, std::move(message), {}}, Clock::now() - start, {}};
}

}  // namespace

bool runs_isolated(const RunnerOptions& options) {
  return options.isolate && !options.isolated_child;
}

bool needs_own_process(const TestEntry& entry, const RunnerOptions& options) {
  return (entry.should_crash || entry.timeout_ms != 0) && !options.isolated_child &&
         entry.bench == nullptr;
}

IsolatedSettings isolated_settings(const RunnerOptions& options) {
  return {self_path(), child_args(options), child_env(options), options.no_capture};
}

IsolatedRun run_isolated(const IsolatedSettings& settings, const TestEntry& entry) {
  subprocess::SpawnSpec spec;
  spec.program = settings.program;
  spec.args = settings.args;
  spec.args.insert(spec.args.end(), {"--exact", "--", entry.name});
  spec.env = settings.env;
  if (settings.pass_through) spec.err = subprocess::Stdio::inherit;
  spec.own_group = child_in_own_group();
  Clock::time_point start = Clock::now();
  Clock::time_point deadline = Clock::time_point::max();
  if (entry.timeout_ms != 0) deadline = start + std::chrono::milliseconds(entry.timeout_ms);
  auto spawned = subprocess::Child::spawn(spec);
  if (auto* error = std::get_if<subprocess::OsError>(&spawned)) {
    return failed_with("could not start its child process: " + subprocess::error_display(*error),
                       start);
  }
  auto& child = std::get<subprocess::Child>(spawned);
  RunningChild running(child);
  ChildEnd end;
  std::optional<std::string> lost = settings.pass_through ? stream(child, entry, deadline, end)
                                                          : collect(child, entry, deadline, end);
  if (lost) return failed_with("lost its child process: " + *lost, start);
  end.wall = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
  if (end.timed_out) {
    IsolatedRun run;
    run.outcome = {OutcomeKind::TimeLimitExceeded,
                   "ended after its timeout of " + timeout_text(entry.timeout_ms),
                   {}};
    run.exec_time = end.wall;
    return run;
  }
  ChildVerdict verdict = entry.should_crash ? judge_crash_expected(std::move(end), true)
                                            : judge_child(std::move(end), true);
  pass_through(stdout, stdout_mutex(), verdict.pass_out);
  pass_through(stderr, stderr_mutex(), verdict.pass_err);
  return std::move(verdict.run);
}

void end_isolated_children() {
  std::lock_guard<std::mutex> lock(children_mutex());
  children_ended = true;
  for (subprocess::Child* child : children()) child->end_group();
}

}  // namespace runner

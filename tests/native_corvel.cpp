// The end-to-end suite of the corvel tool. Every test makes a home directory of its own, runs
// the tool against it as a child process and judges it by its exit code, by tokens on its
// output streams and by the files it leaves in the home. The first failed check ends a test;
// its home is deleted however the test ends.
#include "native_corvel.h"

#include <runner/runner.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <base/files.h>
#include <base/temp_dir.h>
#include <base/utf8_path.h>
#include <subprocess/subprocess.h>

namespace native_corvel {
namespace {

using namespace subprocess;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Where = runner::SourceLocation;

// The tool under test, fixed when the suite is built.
constexpr const char* TOOL_PATH = CORVEL_TOOL_PATH;
// No run of the tool may outlast this: a hung tool is killed and its test fails.
constexpr std::chrono::seconds SAFETY_LIMIT{CORVEL_SAFETY_LIMIT_SECONDS};

// The waits of the tests with a background poll (the deferred-send test's 0.5 s + 1.5 s are
// the floor of a whole run, see tests/README.md): the time a poll is given to start listening
// before a message is sent to it; how long it must stay asleep after a deferred send; how soon
// a normal send must have woken it (and ended it, as it polls --once); how often its end is
// looked for meanwhile.
constexpr auto POLL_SETTLE_DELAY = 500ms;
constexpr auto DEFERRED_QUIET_WINDOW = 1500ms;
constexpr std::chrono::seconds WAKE_DEADLINE{2};
constexpr auto EXIT_POLL_INTERVAL = 100ms;

constexpr std::string_view UNEXPECTED_ERROR = "unexpected operating-system error";

// ---- Reading the tool's output -------------------------------------------------------------

struct Utf8Scan {
  std::size_t length;  // of the well-formed sequence, or of the maximal ill-formed subpart
  bool valid;
};

// Looks at the UTF-8 sequence that starts `bytes` (which is not empty).
Utf8Scan scan_utf8(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return {1, true};
  std::size_t trail = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the first trailing byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
  } else if (lead == 0xE0) {
    trail = 2, low = 0xA0;
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    trail = 2;
  } else if (lead == 0xED) {
    trail = 2, high = 0x9F;
  } else if (lead == 0xF0) {
    trail = 3, low = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    trail = 3;
  } else if (lead == 0xF4) {
    trail = 3, high = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t k = 1; k <= trail; ++k) {
    if (k >= bytes.size() || at(k) < low || at(k) > high) return {k, false};
    low = 0x80, high = 0xBF;
  }
  return {trail + 1, true};
}

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    Utf8Scan scan = scan_utf8(bytes);
    if (!scan.valid) return false;
    bytes.remove_prefix(scan.length);
  }
  return true;
}

// The bytes as UTF-8 text, each maximal ill-formed subsequence replaced by one U+FFFD.
std::string lossy_text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    Utf8Scan scan = scan_utf8(bytes);
    if (scan.valid) {
      text.append(bytes.substr(0, scan.length));
    } else {
      text.append("\xEF\xBF\xBD");
    }
    bytes.remove_prefix(scan.length);
  }
  return text;
}

// One finished run of the tool: how it ended and the bytes of both output streams.
struct ToolResult {
  ExitStatus status;
  std::string out;
  std::string err;
};
using RunResult = std::variant<ToolResult, OsError>;

// The exit code, or -1 for a process that ended without one (killed by a signal).
int exit_code(const ToolResult& result) {
  return result.status.code.value_or(-1);
}

// ExitStatus(ExitStatus(1)) for exit code 1; ExitStatus(signal: 9) for a killed process.
std::string status_text(const ExitStatus& status) {
  if (!status.code) return "ExitStatus(signal: " + std::to_string(status.signal) + ")";
  return "ExitStatus(ExitStatus(" + std::to_string(static_cast<std::uint32_t>(*status.code)) + "))";
}

// ---- Checks ---------------------------------------------------------------------------------

[[noreturn]] void fail_with_error(std::string_view what, OsError error, Where where) {
  runner::fail(std::string(what) + ": " + error_description(error), where);
}

// Run check: the run happened; its result is handed on.
ToolResult check_run(RunResult result, std::string_view message, Where where = Where::current()) {
  if (auto* error = std::get_if<OsError>(&result)) fail_with_error(message, *error, where);
  return std::get<ToolResult>(std::move(result));
}

// A run that only has to happen; what the tool did is not examined.
void plain_run(RunResult result, Where where = Where::current()) {
  check_run(std::move(result), UNEXPECTED_ERROR, where);
}

// A cleanup run: neither its failure to run nor its result matters.
void ignored_run(const RunResult&) {}

std::string equality_message(std::string first_line, int left, int right) {
  return first_line + "\n  left: " + std::to_string(left) + "\n right: " + std::to_string(right);
}

void check_exit(const ToolResult& result, int expected, std::string_view message,
                Where where = Where::current()) {
  if (exit_code(result) == expected) return;
  runner::fail(equality_message("assertion `left == right` failed: " + std::string(message),
                                exit_code(result), expected),
               where);
}

// An exit-code check without a message of its own.
void check_bare_exit(const ToolResult& result, int expected, Where where = Where::current()) {
  if (exit_code(result) == expected) return;
  runner::fail(equality_message("assertion `left == right` failed", exit_code(result), expected),
               where);
}

void check_contains(std::string_view text, std::string_view token, std::string_view prefix,
                    Where where = Where::current()) {
  if (text.find(token) == std::string_view::npos) {
    runner::fail(std::string(prefix) + std::string(text), where);
  }
}

void check_contains_either(std::string_view text, std::string_view first, std::string_view second,
                           std::string_view prefix, Where where = Where::current()) {
  if (text.find(first) != std::string_view::npos) return;
  check_contains(text, second, prefix, where);
}

void check_lacks(std::string_view text, std::string_view token, std::string_view prefix,
                 Where where = Where::current()) {
  if (text.find(token) != std::string_view::npos) {
    runner::fail(std::string(prefix) + std::string(text), where);
  }
}

void check_empty(std::string_view bytes, std::string_view message, Where where = Where::current()) {
  if (!bytes.empty()) runner::fail(message, where);
}

void check_condition(bool holds, std::string_view condition, Where where = Where::current()) {
  if (!holds) runner::fail("assertion failed: " + std::string(condition), where);
}

// Checks a condition and, when it does not hold, fails with its text as written here.
#define SUITE_ASSERT(condition) check_condition((condition), #condition)

bool path_exists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

// ---- The isolated home ----------------------------------------------------------------------

// The host application's settings: where the tool lives and how its live commands start.
std::string settings_document(std::string_view tool_path) {
  std::string p(tool_path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return R"({"env":{"CORVEL":")" + p + R"(","LIVE":")" + p + R"( live"},"hooks":{}})";
}

constexpr std::string_view AGENT_ID_REGISTRY = R"({"ids":[],"last_used":""})";

void create_dirs(const fs::path& path, Where where) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) fail_with_error(UNEXPECTED_ERROR, OsError{error.value()}, where);
}

void write_or_fail(const fs::path& path, std::string_view bytes, Where where) {
  if (auto error = base::write_file(path, bytes)) fail_with_error(UNEXPECTED_ERROR, *error, where);
}

// A tool process may still be writing into the tree while it goes, so a failed deletion is
// tried again a few times (5 attempts 20 ms apart, a tenth of a second in all: long enough
// for a tool that is ending, short enough not to hold up the test); whatever remains after
// that is left without a word.
void remove_tree(const fs::path& path) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::error_code error;
    fs::remove_all(path, error);
    if (!error && !path_exists(path)) return;
    std::this_thread::sleep_for(20ms);
  }
}

// A home directory of one test, deleted with everything in it when released.
class IsolatedHome {
 public:
  explicit IsolatedHome(fs::path path) : path_(std::move(path)) {}
  IsolatedHome(IsolatedHome&& other) noexcept : path_(std::exchange(other.path_, fs::path())) {}
  IsolatedHome& operator=(IsolatedHome&&) = delete;
  ~IsolatedHome() {
    if (!path_.empty()) remove_tree(path_);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

IsolatedHome make_home(Where where = Where::current()) {
  auto made = base::make_temp_dir("native_corvel-");
  if (auto* error = std::get_if<OsError>(&made)) fail_with_error(UNEXPECTED_ERROR, *error, where);
  IsolatedHome home(std::get<fs::path>(std::move(made)));
  create_dirs(home.path() / ".claude", where);
  write_or_fail(home.path() / ".claude/settings.json", settings_document(TOOL_PATH), where);
  write_or_fail(home.path() / ".claude/LIVE_AGENT_IDS.json", AGENT_ID_REGISTRY, where);
  return home;
}

// The variables through which the tool finds the home, whatever its platform reads.
std::vector<EnvChange> home_environment(const fs::path& home) {
  return {{"HOME", base::utf8_from_path(home)},
          {"USERPROFILE", base::utf8_from_path(home)},
          {"KRY_HOME", base::utf8_from_path(home / ".kry")}};
}

// ---- Running the tool -----------------------------------------------------------------------

std::string command_line(const SpawnSpec& spec) {
  std::string line = spec.program;
  for (const std::string& arg : spec.args) line += " " + arg;
  return line;
}

[[noreturn]] void fail_hung(const SpawnSpec& spec, Where where) {
  runner::fail("tool still running after the " + std::to_string(SAFETY_LIMIT.count()) +
                   " s safety limit, killed: " + command_line(spec),
               where);
}

// One foreground run of the tool in a home: arguments, environment changes and input.
class ToolCommand {
 public:
  ToolCommand() { spec_.program = TOOL_PATH; }

  ToolCommand& add_arg(std::string arg) {
    spec_.args.push_back(std::move(arg));
    return *this;
  }
  ToolCommand& set_env(std::string name, std::string value) {
    spec_.env.push_back({std::move(name), std::move(value)});
    return *this;
  }
  ToolCommand& remove_env(std::string name) {
    spec_.env.push_back({std::move(name), std::nullopt});
    return *this;
  }
  ToolCommand& set_stdin(std::string_view text) {
    input_ = std::string(text);
    return *this;
  }

  // Runs the tool to its end. Start and wait errors are returned; a run that outlasts the
  // safety limit is killed and fails the test here.
  RunResult run(Where where = Where::current()) {
    auto spawned = Child::spawn(spec_);
    if (auto* error = std::get_if<OsError>(&spawned)) return *error;
    Communicated done = communicate(std::get<Child>(spawned), input_, Clock::now() + SAFETY_LIMIT);
    if (auto* error = std::get_if<OsError>(&done)) return *error;
    if (std::holds_alternative<TimedOut>(done)) fail_hung(spec_, where);
    auto& finished = std::get<Finished>(done);
    return ToolResult{finished.status, std::move(finished.out), std::move(finished.err)};
  }

 private:
  SpawnSpec spec_;
  std::optional<std::string> input_;
};

ToolCommand tool_command(const fs::path& home) {
  ToolCommand command;
  for (EnvChange& change : home_environment(home)) {
    command.set_env(std::move(change.name), std::move(*change.value));
  }
  return command;
}

// ---- The tool in the background ------------------------------------------------------------

// A tool process that runs while the test goes on. Releasing the handle after the test passed
// closes its pipes but leaves the process running; after a failure it ends the process.
class BackgroundTool {
 public:
  BackgroundTool(Child child, SpawnSpec spec) : child_(std::move(child)), spec_(std::move(spec)) {}
  BackgroundTool(BackgroundTool&&) = default;
  ~BackgroundTool() {
    // A test that fails while the tool runs ends it, with all it started: nothing outlives the
    // test that no longer watches it.
    if (std::uncaught_exceptions() > exceptions_at_start_) child_.kill_and_reap();
  }

  Pipe take_stdout(Where where = Where::current()) {
    Pipe out = child_.take_stdout();
    if (!out.is_open()) runner::fail("poll stdout missing", where);
    return out;
  }

  TryWaitResult try_wait() { return child_.try_wait(); }

  // Reads both output streams to their ends, waits for the process and hands back its
  // result; consumes the handle.
  ToolResult wait_result(std::string_view wait_failure_message, Where where = Where::current()) && {
    Communicated done = communicate(child_, std::nullopt, Clock::now() + SAFETY_LIMIT);
    if (auto* error = std::get_if<OsError>(&done))
      fail_with_error(wait_failure_message, *error, where);
    if (std::holds_alternative<TimedOut>(done)) fail_hung(spec_, where);
    auto& finished = std::get<Finished>(done);
    if (finished.read_error) fail_with_error(wait_failure_message, *finished.read_error, where);
    return ToolResult{finished.status, std::move(finished.out), std::move(finished.err)};
  }

  void kill_and_reap() { child_.kill_and_reap(); }

 private:
  Child child_;
  SpawnSpec spec_;
  int exceptions_at_start_ = std::uncaught_exceptions();
};

BackgroundTool start_background_tool(const IsolatedHome& home, std::vector<std::string> args,
                                     std::string_view start_failure_message,
                                     Where where = Where::current()) {
  SpawnSpec spec{TOOL_PATH,      std::move(args), home_environment(home.path()),
                 Stdio::inherit, Stdio::pipe,     Stdio::pipe};
  auto spawned = Child::spawn(spec);
  if (auto* error = std::get_if<OsError>(&spawned)) {
    fail_with_error(start_failure_message, *error, where);
  }
  return BackgroundTool(std::get<Child>(std::move(spawned)), std::move(spec));
}

// Text that a collector thread appends whole lines to while the test reads copies of it.
class SharedText {
 public:
  void append_line(std::string_view line) {
    std::lock_guard lock(mutex_);
    text_.append(line);
    text_.push_back('\n');
  }
  std::string snapshot() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// Appends one line read from the pipe; false when the line is not valid UTF-8, which ends
// the collection.
bool deliver_line(std::string_view line, SharedText& text) {
  if (!is_valid_utf8(line)) return false;
  if (line.ends_with('\n')) {
    line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  text.append_line(line);
  return true;
}

void collect_lines(Pipe pipe, std::shared_ptr<SharedText> text) {
  std::array<char, 8192> buffer;  // any size works: lines are put together across reads
  std::string line;
  while (true) {
    auto got = pipe.read_some(buffer.data(), buffer.size());
    if (std::holds_alternative<OsError>(got)) return;
    std::string_view chunk(buffer.data(), std::get<std::size_t>(got));
    if (chunk.empty()) {
      if (!line.empty()) deliver_line(line, *text);
      return;
    }
    for (auto end = chunk.find('\n'); end != std::string_view::npos; end = chunk.find('\n')) {
      line.append(chunk.substr(0, end + 1));
      chunk.remove_prefix(end + 1);
      if (!deliver_line(line, *text)) return;
      line.clear();
    }
    line.append(chunk);
  }
}

// A thread that copies a background tool's standard output, line by line, into shared text.
// Released without a join, the thread is left to end by itself when the pipe closes.
class LineCollector {
 public:
  static LineCollector start(Pipe pipe, std::shared_ptr<SharedText> text,
                             Where where = Where::current()) {
    try {
      return LineCollector(std::thread(collect_lines, std::move(pipe), std::move(text)));
    } catch (const std::system_error& error) {
      fail_with_error("failed to spawn thread", OsError{error.code().value()}, where);
    }
  }
  LineCollector(LineCollector&&) = default;
  LineCollector& operator=(LineCollector&&) = delete;
  ~LineCollector() {
    if (thread_.joinable()) thread_.detach();
  }

  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  explicit LineCollector(std::thread thread) : thread_(std::move(thread)) {}
  std::thread thread_;
};

struct ExitedSuccessfully {};
struct ExitedUnsuccessfully {
  ExitStatus status;
};
struct DeadlinePassed {};
using BoundedWait = std::variant<ExitedSuccessfully, ExitedUnsuccessfully, OsError, DeadlinePassed>;

// Checks at once and then every EXIT_POLL_INTERVAL whether the tool has ended; once the
// deadline has passed no further check is made.
BoundedWait wait_exit_within(BackgroundTool& tool, Clock::duration duration) {
  const auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline) {
    TryWaitResult now = tool.try_wait();
    if (auto* error = std::get_if<OsError>(&now)) return *error;
    if (auto* status = std::get_if<ExitStatus>(&now)) {
      if (status->code == 0) return ExitedSuccessfully{};
      return ExitedUnsuccessfully{*status};
    }
    std::this_thread::sleep_for(EXIT_POLL_INTERVAL);
  }
  return DeadlinePassed{};
}

// ---- Perch lifecycle ------------------------------------------------------------------------

void native_list_empty() {
  IsolatedHome home = make_home();
  ToolResult result =
      check_run(tool_command(home.path()).add_arg("list").run(), "failed to run corvel list");
  check_exit(result, 0, "list empty should exit 0");
  check_empty(result.out, "list empty stdout should be empty");
  std::string err = lossy_text(result.err);
  check_contains(err, "No corvels.", "list_empty stderr should contain 'No corvels.', got: ");
}

void native_setup() {
  IsolatedHome home = make_home();
  ToolResult result = check_run(tool_command(home.path()).add_arg("setup").add_arg("testid").run(),
                                "failed to run corvel setup testid");
  check_exit(result, 0, "setup should exit 0");
  std::string err = lossy_text(result.err);
  check_contains(err, "READY:testid", "setup stderr should contain 'READY:testid', got: ");
  SUITE_ASSERT(path_exists(home.path() / ".kry/corvelery/testid/ready"));
}

void native_stop_nonexistent() {
  IsolatedHome home = make_home();
  ToolResult result = check_run(tool_command(home.path()).add_arg("stop").add_arg("nosuchid").run(),
                                "failed to run corvel stop nosuchid");
  std::string err = lossy_text(result.err);
  check_contains(err, "STOPPED:nosuchid",
                 "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: ");
}

void native_stop_all() {
  IsolatedHome home = make_home();
  ToolResult result = check_run(tool_command(home.path()).add_arg("stop").add_arg("--all").run(),
                                "failed to run corvel stop --all");
  check_exit(result, 0, "stop --all should exit 0");
  std::string err = lossy_text(result.err);
  check_contains(err, "STOPPED:all", "stop_all stderr should contain 'STOPPED:all', got: ");
}

// ---- Session bookkeeping --------------------------------------------------------------------

// Perch records as the tool writes them (corvel/README.md): the process number 999999 stands
// for a holder that has long gone and the start time is a fixed one; session-resume goes by
// the state, and a worker's ("working") keeps it out of the list.
constexpr std::string_view NORMAL_PERCH_RECORD =
    R"({"corvel_id":"testbird","pid":999999,"mode":"listen","started":"2026-01-01T00:00:00Z",)"
    R"("session_id":"test-session","state":"listener"})";
constexpr std::string_view WORKER_PERCH_RECORD =
    R"({"corvel_id":"testbird-w1","pid":999999,"mode":"listen","started":"2026-01-01T00:00:00Z",)"
    R"("session_id":"test-session","state":"working"})";

// A perch directory as the tool keeps it: an empty inbox, the ready marker and the record.
void write_perch(const fs::path& perch, std::string_view record, Where where = Where::current()) {
  create_dirs(perch / "inbox", where);
  write_or_fail(perch / "ready", "", where);
  write_or_fail(perch / "info.json", record, where);
}

void native_cleanup_session_empty() {
  IsolatedHome home = make_home();
  ToolResult result = check_run(tool_command(home.path()).add_arg("cleanup-session").run(),
                                "failed to run corvel cleanup-session");
  check_exit(result, 0, "cleanup-session empty should exit 0");
}

void native_session_resume_empty() {
  IsolatedHome home = make_home();
  ToolResult result = check_run(tool_command(home.path()).add_arg("session-resume").run(),
                                "failed to run corvel session-resume");
  check_exit(result, 0, "session-resume empty should exit 0");
}

// ---- Direct delivery and reply --------------------------------------------------------------

void native_deliver() {
  IsolatedHome home = make_home();
  check_run(tool_command(home.path()).add_arg("setup").add_arg("recvr").run(),
            "setup recvr failed");
  ToolResult deliver = check_run(tool_command(home.path())
                                     .add_arg("deliver")
                                     .add_arg("recvr")
                                     .add_arg("senderid")
                                     .set_stdin("hello world\n")
                                     .run(),
                                 "deliver failed");
  check_exit(deliver, 0, "deliver should exit 0");
  std::string err = lossy_text(deliver.err);
  check_contains(err, "SENT:recvr", "deliver stderr should contain 'SENT:recvr', got: ");
  ignored_run(tool_command(home.path()).add_arg("stop").add_arg("recvr").run());
}

void native_deliver_no_target() {
  IsolatedHome home = make_home();
  ToolResult deliver = check_run(tool_command(home.path())
                                     .add_arg("deliver")
                                     .add_arg("nosuchid")
                                     .add_arg("fromid")
                                     .set_stdin("msg\n")
                                     .run(),
                                 "deliver_no_target failed");
  check_exit(deliver, 1, "deliver to nonexistent should exit 1");
  std::string err = lossy_text(deliver.err);
  check_contains(err, "NO_PERCH:nosuchid",
                 "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: ");
}

void native_reply() {
  IsolatedHome home = make_home();
  plain_run(tool_command(home.path()).add_arg("setup").add_arg("replier").run());
  plain_run(tool_command(home.path()).add_arg("setup").add_arg("target").run());
  plain_run(tool_command(home.path())
                .add_arg("deliver")
                .add_arg("replier")
                .add_arg("target")
                .set_stdin("original message\n")
                .run());
  ToolResult reply = check_run(tool_command(home.path())
                                   .add_arg("reply")
                                   .add_arg("target")
                                   .add_arg("replier")
                                   .set_stdin("reply body\n")
                                   .run(),
                               "reply failed");
  std::string err = lossy_text(reply.err);
  check_contains_either(
      err, "REPLIED:", "NO_MESSAGES:", "reply stderr should contain REPLIED or NO_MESSAGES, got: ");
  ignored_run(tool_command(home.path()).add_arg("stop").add_arg("replier").run());
  ignored_run(tool_command(home.path()).add_arg("stop").add_arg("target").run());
}

// ---- Session resume with perches written by hand --------------------------------------------

void native_session_resume_skip_worker() {
  IsolatedHome home = make_home();
  const fs::path corvelery = home.path() / ".kry/corvelery";
  create_dirs(corvelery, Where::current());
  write_perch(corvelery / "testbird", NORMAL_PERCH_RECORD);
  write_perch(corvelery / "testbird-w1", WORKER_PERCH_RECORD);
  ToolResult result =
      check_run(tool_command(home.path()).add_arg("session-resume").set_stdin("").run(),
                "failed to run corvel session-resume");
  std::string out = lossy_text(result.out);
  check_contains(out, "testbird", "session-resume should include normal perch 'testbird', got: ");
  check_lacks(out, "testbird-w1",
              "session-resume should NOT include worker perch 'testbird-w1', got: ");
}

// ---- Polling and spooled delivery -----------------------------------------------------------

void native_poll_and_deliver() {
  IsolatedHome home = make_home();
  BackgroundTool poll =
      start_background_tool(home, {"poll", "p2ptest", "--setup", "--once"}, "failed to spawn poll");
  std::this_thread::sleep_for(POLL_SETTLE_DELAY);
  ToolResult deliver = check_run(tool_command(home.path())
                                     .add_arg("deliver")
                                     .add_arg("p2ptest")
                                     .add_arg("sender")
                                     .set_stdin("hello via tcp\n")
                                     .run(),
                                 "deliver failed");
  std::string deliver_err = lossy_text(deliver.err);
  check_contains(deliver_err, "SENT:p2ptest", "deliver should confirm SENT:p2ptest, got: ");
  ToolResult polled = std::move(poll).wait_result("failed to wait for poll");
  std::string poll_out = lossy_text(polled.out);
  check_contains(poll_out, "hello via tcp", "poll should have received the message, got stdout: ");
}

// ---- Deferred send ---------------------------------------------------------------------------

void deferred_send_does_not_wake_idle_poll() {
  IsolatedHome home = make_home();
  BackgroundTool poll = start_background_tool(home, {"poll", "parent", "--setup", "--once"},
                                              "failed to spawn poll parent");
  auto text = std::make_shared<SharedText>();
  LineCollector collector = LineCollector::start(poll.take_stdout(), text);
  std::this_thread::sleep_for(POLL_SETTLE_DELAY);

  ToolResult deferred = check_run(tool_command(home.path())
                                      .add_arg("send")
                                      .add_arg("parent")
                                      .add_arg("notifier")
                                      .add_arg("--deferred")
                                      .set_stdin("DEFERRED_NOTICE\n")
                                      .run(),
                                  "corvel send --deferred failed");
  check_exit(deferred, 0,
             "corvel send --deferred should exit 0; stderr: " + lossy_text(deferred.err));
  std::this_thread::sleep_for(DEFERRED_QUIET_WINDOW);

  TryWaitResult early = poll.try_wait();
  if (auto* error = std::get_if<OsError>(&early)) {
    runner::fail("try_wait failed: " + error_display(*error));
  }
  if (auto* status = std::get_if<ExitStatus>(&early)) {
    std::string captured = text->snapshot();
    runner::fail("poll child exited early after deferred send (status: " + status_text(*status) +
                 "); stdout captured: " + captured);
  }
  check_lacks(text->snapshot(), "DEFERRED_NOTICE",
              "deferred send must not wake idle poll, but stdout contained DEFERRED_NOTICE: ");

  ToolResult normal = check_run(tool_command(home.path())
                                    .add_arg("send")
                                    .add_arg("parent")
                                    .add_arg("notifier")
                                    .set_stdin("REAL_MESSAGE\n")
                                    .run(),
                                "corvel send failed");
  check_exit(normal, 0, "corvel send (normal) should exit 0; stderr: " + lossy_text(normal.err));

  BoundedWait woken = wait_exit_within(poll, WAKE_DEADLINE);
  if (auto* error = std::get_if<OsError>(&woken)) {
    runner::fail("try_wait failed: " + error_display(*error));
  }
  if (auto* exited = std::get_if<ExitedUnsuccessfully>(&woken)) {
    runner::fail("poll should exit successfully; got: " + status_text(exited->status));
  }
  if (std::holds_alternative<DeadlinePassed>(woken)) {
    poll.kill_and_reap();
    runner::fail("normal send did not wake poll within " + std::to_string(WAKE_DEADLINE.count()) +
                 " s; captured stdout: " + text->snapshot());
  }
  collector.join();

  std::string captured = text->snapshot();
  check_contains(captured, "REAL_MESSAGE", "poll must deliver REAL_MESSAGE on normal send; got: ");
  check_contains(captured, "DEFERRED_NOTICE",
                 "on wake, poll should drain all messages incl. deferred; got: ");
}

void native_spool_fallback() {
  IsolatedHome home = make_home();
  check_run(tool_command(home.path()).add_arg("setup").add_arg("spooltest").run(),
            "setup spooltest failed");
  ToolResult deliver = check_run(tool_command(home.path())
                                     .add_arg("deliver")
                                     .add_arg("spooltest")
                                     .add_arg("sender2")
                                     .set_stdin("spooled message\n")
                                     .run(),
                                 "deliver to spooltest failed");
  check_bare_exit(deliver, 0);
  BackgroundTool poll = start_background_tool(home, {"poll", "spooltest", "--once"},
                                              "failed to spawn poll for spool test");
  ToolResult polled = std::move(poll).wait_result("failed to wait for poll spool");
  std::string out = lossy_text(polled.out);
  check_contains_either(out, "spooled message", "__REPLY_TO__:sender2",
                        "poll should have received the spooled message, got stdout: ");
}

// ---- Identity resolution --------------------------------------------------------------------

struct RequiredToken {
  std::string_view token;
  std::string_view prefix;
};

// One command run for the caller's own perch without the session identity in its
// environment. Optional parts are checked only where given.
struct ResolutionCase {
  std::optional<std::string_view> perch = {};  // set up before the main run, stopped after it
  std::vector<std::string> args = {};
  std::optional<std::string_view> input = {};
  std::string_view run_failure = {};
  std::optional<std::string_view> exit_mismatch = {};  // the message when the code is not 1
  std::vector<RequiredToken> required = {};
  std::vector<std::string_view> forbidden = {};
  std::string_view forbidden_prefix = {};
};

void check_resolution_case(const ResolutionCase& c) {
  IsolatedHome home = make_home();
  if (c.perch) {
    check_run(tool_command(home.path()).add_arg("setup").add_arg(std::string(*c.perch)).run(),
              "setup failed");
  }
  ToolCommand main_run = tool_command(home.path());
  for (const std::string& arg : c.args) main_run.add_arg(arg);
  main_run.remove_env("CORVEL_SESSION_ID");
  if (c.input) main_run.set_stdin(*c.input);
  ToolResult result = check_run(main_run.run(), c.run_failure);
  if (c.exit_mismatch) check_exit(result, 1, *c.exit_mismatch);
  std::string err = lossy_text(result.err);
  for (const RequiredToken& required : c.required) {
    check_contains(err, required.token, required.prefix);
  }
  for (std::string_view forbidden : c.forbidden) check_lacks(err, forbidden, c.forbidden_prefix);
  if (c.perch) {
    ignored_run(tool_command(home.path()).add_arg("stop").add_arg(std::string(*c.perch)).run());
  }
}

constexpr std::string_view NO_PERCH = "Could not determine your perch";

void native_deliver_without_from_arg_resolution_error() {
  check_resolution_case({
      .perch = "targetid",
      .args = {"deliver", "targetid"},
      .input = "test message\n",
      .run_failure = "deliver without from failed",
      .exit_mismatch = "deliver without from should exit 1 when resolution fails",
      .required = {{NO_PERCH, "deliver without from stderr should contain resolution error, got: "},
                   {"corvel send", "error should contain command hint, got: "}},
  });
}

void native_deliver_with_both_args_backward_compat() {
  IsolatedHome home = make_home();
  check_run(tool_command(home.path()).add_arg("setup").add_arg("recvbc").run(), "setup failed");
  ToolResult deliver = check_run(tool_command(home.path())
                                     .add_arg("deliver")
                                     .add_arg("recvbc")
                                     .add_arg("frombc")
                                     .set_stdin("compat test\n")
                                     .run(),
                                 "deliver with both args failed");
  check_exit(deliver, 0, "deliver with both args should exit 0");
  std::string err = lossy_text(deliver.err);
  check_contains(err, "SENT:recvbc", "deliver with both args should succeed, got: ");
  ignored_run(tool_command(home.path()).add_arg("stop").add_arg("recvbc").run());
}

void native_reply_without_my_id_resolution_error() {
  check_resolution_case({
      .args = {"reply", "sometarget"},
      .input = "reply body\n",
      .run_failure = "reply without my_id failed",
      .exit_mismatch = "reply without my_id should exit 1 when resolution fails",
      .required = {{NO_PERCH, "reply without my_id should show resolution error, got: "}},
  });
}

void native_send_without_from_resolution_error() {
  check_resolution_case({
      .args = {"send", "sometarget"},
      .input = "send body\n",
      .run_failure = "send without from failed",
      .exit_mismatch = "send without from should exit 1 when resolution fails",
      .required = {{NO_PERCH, "send without from should show resolution error, got: "}},
  });
}

void native_reboot_without_id_resolution_error() {
  check_resolution_case({
      .args = {"reboot"},
      .run_failure = "reboot without id failed",
      .exit_mismatch = "reboot without id should exit 1 when resolution fails",
      .required = {{NO_PERCH, "reboot without id should show resolution error, got: "}},
  });
}

void native_live_commune_without_self_id_resolution_error() {
  check_resolution_case({
      .args = {"live", "commune", "hello"},
      .input = "world",
      .run_failure = "commune without self_id failed",
      .forbidden = {"Usage:", "usage:"},
      .forbidden_prefix =
          "commune without self_id should not produce the argument parser's usage error, got: ",
  });
}

void native_live_commune_with_explicit_id() {
  check_resolution_case({
      .perch = "communer",
      .args = {"live", "commune", "communer"},
      .input = "my commune message",
      .run_failure = "commune with explicit id failed",
      .forbidden = {"Usage:"},
      .forbidden_prefix = "commune with explicit id should not produce usage error, got: ",
  });
}

void native_live_psyche_download_without_self_id_resolution_error() {
  check_resolution_case({
      .args = {"live", "psyche-download"},
      .run_failure = "psyche-download without self_id failed",
      .exit_mismatch = "psyche-download without self_id should exit 1 when resolution fails",
      .required = {{NO_PERCH,
                    "psyche-download without self_id should show resolution error, got: "}},
      .forbidden = {"Usage:"},
      .forbidden_prefix =
          "psyche-download without self_id should not show the argument parser's usage error, "
          "got: ",
  });
}

void native_live_signoff_with_true_as_first_arg() {
  check_resolution_case({
      .args = {"live", "signoff", "true"},
      .run_failure = "signoff true failed",
      .exit_mismatch = "signoff true should exit 1 when resolution fails",
      .required = {{NO_PERCH, "signoff true should attempt resolution and show error, got: "}},
      .forbidden = {"Usage:"},
      .forbidden_prefix = "signoff true should not show the argument parser's usage error, got: ",
  });
}

// ---- The registry ---------------------------------------------------------------------------

// A test function's result from the termination status of its body: 0 is success.
std::optional<std::string> termination_result(int status) {
  if (status == 0) return std::nullopt;
  return "the test returned a termination value with a non-zero status code (" +
         std::to_string(status) + ") which indicates a failure";
}

// A body that returns normally ends with status 0; a failed check leaves by the runner's
// failure instead.
template <void (*Body)()>
std::optional<std::string> test_function() {
  Body();
  return termination_result(0);
}

// Where the registry says each test stands. These are not positions in this file and are not
// meant to follow it: they are part of the suite's fixed description of its tests (the name
// "tests/native_corvel", each test's name at column 4 of one line, the lines in the order the
// tests are written), which every build of the suite reports the same. The runner shows them in
// the `discovered` events of a JSON listing and as the position of a failure that is not raised
// through runner::fail (an escaping exception, or a test function's error text), so what the
// suite reports about its tests stays the same byte for byte however this file is edited; a
// body's own checks report their real position in tests/native_corvel.cpp through runner::fail
// (fault_check.py checks that file name). Keep the numbers when moving bodies.
//
// "tests/native_corvel" with the build platform's separator.
constexpr auto SOURCE_PATH = [] {
  constexpr std::string_view text = "tests/native_corvel";
  std::array<char, text.size() + 1> path{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    path[i] = text[i] == '/' ? static_cast<char>(fs::path::preferred_separator) : text[i];
  }
  return path;
}();

// A test whose name stands on `line` from column 4 to `end_col` (one past its last character,
// checked below) of the reproduced source.
constexpr runner::TestEntry integration_test(const char* name, unsigned line, unsigned end_col,
                                             runner::TestFunction test) {
  runner::TestEntry entry;
  entry.name = name;
  entry.source_path = SOURCE_PATH.data();
  entry.start_line = line;
  entry.start_col = 4;
  entry.end_line = line;
  entry.end_col = end_col;
  entry.test_kind = runner::TestKind::integration;
  entry.test = test;
  return entry;
}

// In ascending byte order of the names.
constexpr runner::TestEntry TESTS[] = {
    integration_test("deferred_send_does_not_wake_idle_poll", 380, 41,
                     test_function<deferred_send_does_not_wake_idle_poll>),
    integration_test("native_cleanup_session_empty", 133, 32,
                     test_function<native_cleanup_session_empty>),
    integration_test("native_deliver", 163, 18, test_function<native_deliver>),
    integration_test("native_deliver_no_target", 194, 28, test_function<native_deliver_no_target>),
    integration_test("native_deliver_with_both_args_backward_compat", 613, 49,
                     test_function<native_deliver_with_both_args_backward_compat>),
    integration_test("native_deliver_without_from_arg_resolution_error", 574, 52,
                     test_function<native_deliver_without_from_arg_resolution_error>),
    integration_test("native_list_empty", 59, 21, test_function<native_list_empty>),
    integration_test("native_live_commune_with_explicit_id", 746, 40,
                     test_function<native_live_commune_with_explicit_id>),
    integration_test("native_live_commune_without_self_id_resolution_error", 723, 56,
                     test_function<native_live_commune_without_self_id_resolution_error>),
    integration_test("native_live_psyche_download_without_self_id_resolution_error", 777, 64,
                     test_function<native_live_psyche_download_without_self_id_resolution_error>),
    integration_test("native_live_signoff_with_true_as_first_arg", 807, 46,
                     test_function<native_live_signoff_with_true_as_first_arg>),
    integration_test("native_poll_and_deliver", 322, 27, test_function<native_poll_and_deliver>),
    integration_test("native_reboot_without_id_resolution_error", 696, 45,
                     test_function<native_reboot_without_id_resolution_error>),
    integration_test("native_reply", 218, 16, test_function<native_reply>),
    integration_test("native_reply_without_my_id_resolution_error", 646, 47,
                     test_function<native_reply_without_my_id_resolution_error>),
    integration_test("native_send_without_from_resolution_error", 671, 45,
                     test_function<native_send_without_from_resolution_error>),
    integration_test("native_session_resume_empty", 148, 31,
                     test_function<native_session_resume_empty>),
    integration_test("native_session_resume_skip_worker", 268, 37,
                     test_function<native_session_resume_skip_worker>),
    integration_test("native_setup", 78, 16, test_function<native_setup>),
    integration_test("native_spool_fallback", 521, 25, test_function<native_spool_fallback>),
    integration_test("native_stop_all", 115, 19, test_function<native_stop_all>),
    integration_test("native_stop_nonexistent", 98, 27, test_function<native_stop_nonexistent>),
};

static_assert(std::size(TESTS) == 22);
static_assert(std::ranges::is_sorted(TESTS, {}, [](const runner::TestEntry& e) {
  return std::string_view(e.name);
}));
static_assert(std::ranges::all_of(TESTS, [](const runner::TestEntry& e) {
  return e.end_col == e.start_col + std::string_view(e.name).size();
}));

constexpr auto REGISTRY = [] {
  std::array<const runner::TestEntry*, std::size(TESTS)> refs{};
  for (std::size_t i = 0; i < refs.size(); ++i) refs[i] = &TESTS[i];
  return refs;
}();

}  // namespace

std::span<const runner::TestEntry* const> registry() {
  return REGISTRY;
}

}  // namespace native_corvel

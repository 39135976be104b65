// A stand-in for the corvel tool that injects one fault into it, so that the suite's own
// failure messages can be checked against faults of known shape. Every run is forwarded to
// the real tool unchanged, except the runs that the fault named in CORVEL_FAULT changes.
// With CORVEL_FAULT_LOG set, each run first appends its arguments as one line to that file.
//
// The poll_* faults (and deferred_wakes_poll) stand in for both "poll" and "send": the sends
// queue their bodies in a file in the home and touch a wake-up file, and the poll reacts to
// that file as the fault says. This keeps the poll's output exact, independent of how the real
// tool words its own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <base/files.h>
#include <base/utf8_path.h>
#include <subprocess/subprocess.h>

namespace native_corvel {
namespace {

using namespace subprocess;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

constexpr const char* REAL_TOOL_PATH = REAL_CORVEL_PATH;

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void write_to(std::FILE* stream, std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

void log_invocation(const Args& args) {
  std::string log = env_or_empty("CORVEL_FAULT_LOG");
  if (log.empty()) return;
  std::string line;
  for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
  std::ofstream(log, std::ios::app | std::ios::binary) << line + "\n" << std::flush;
}

[[noreturn]] void forward(const Args& args) {
  OsError error = replace_process(REAL_TOOL_PATH, args);
  std::cerr << "corvel_faulty: cannot run " << REAL_TOOL_PATH << ": " << error_description(error)
            << "\n";
  std::exit(127);
}

// Runs the real tool on the same streams and returns its exit code.
int run_real(const Args& args) {
  auto spawned =
      Child::spawn({REAL_TOOL_PATH, args, {}, Stdio::inherit, Stdio::inherit, Stdio::inherit});
  if (std::holds_alternative<OsError>(spawned)) return 127;
  auto waited = std::get<Child>(spawned).wait_until(std::chrono::steady_clock::time_point::max());
  if (auto* status = std::get_if<std::optional<ExitStatus>>(&waited)) {
    if (*status && (*status)->code) return *(*status)->code;
  }
  return 127;
}

[[noreturn]] void hang() {
  std::this_thread::sleep_for(120s);
  std::exit(0);
}

// Starts a second copy of this tool that hangs on the same streams, then hangs as well: a kill
// that reaches only the process it started would leave the copy running.
[[noreturn]] void hang_with_child(const std::string& self) {
  SpawnSpec copy{self,           {"list"},       {{"CORVEL_FAULT", "list_hangs"}},
                 Stdio::inherit, Stdio::inherit, Stdio::inherit,
                 false};
  if (!std::holds_alternative<Child>(Child::spawn(copy))) std::exit(127);
  hang();
}

// ---- The emulated poll and send ------------------------------------------------------------

fs::path home_file(const char* name) {
  return fs::path(env_or_empty("HOME")) / name;
}

std::string read_all(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Queues the body and, unless deferred, wakes the poll.
int emulated_send(const std::string& fault, const Args& args) {
  std::string body = read_all(std::cin);
  std::ofstream(home_file(".fault-queue"), std::ios::app | std::ios::binary) << body << std::flush;
  bool deferred = args.size() > 3 && args[3] == "--deferred";
  if (!deferred || fault == "deferred_wakes_poll") {
    std::ofstream(home_file(".fault-wake")) << "wake";
  }
  write_to(stderr, "SENT:" + (args.size() > 1 ? args[1] : std::string()) + "\n");
  return 0;
}

std::string queued_bodies() {
  std::ifstream queue(home_file(".fault-queue"), std::ios::binary);
  return read_all(queue);
}

// What the poll prints when woken, by fault; the poll then ends with `exit_code` unless it
// keeps running.
struct WakeReaction {
  std::string output;
  int exit_code = 0;
  bool keeps_running = false;
};

WakeReaction wake_reaction(const std::string& fault) {
  std::string queue = queued_bodies();
  if (fault == "deferred_wakes_poll") return {queue, 0, true};
  if (fault == "poll_wakes_exit_2") return {queue, 2, false};
  if (fault == "poll_stops_at_invalid_line") return {"\xC3\x28 garbled\n" + queue, 0, false};
  if (fault == "poll_drops_deferred") {
    std::string lines = "\r\n";
    std::istringstream bodies(queue);
    for (std::string line; std::getline(bodies, line);) {
      if (line.find("DEFERRED") == std::string::npos) lines += line + "\r\n";
    }
    return {lines + "tail\r", 0, false};
  }
  return {queue, 0, false};
}

// Prints that it listens, then watches the home until the fault's moment comes. Like the real
// tool, it ends once its home has gone.
int emulated_poll(const std::string& fault) {
  write_to(stdout, fault == "poll_drops_deferred" ? "listening\r\n" : "listening\n");
  const auto start = std::chrono::steady_clock::now();
  bool woken = false;
  while (std::chrono::steady_clock::now() - start < 20s) {
    std::this_thread::sleep_for(10ms);
    if (!fs::exists(env_or_empty("HOME"))) return 0;
    bool early = std::chrono::steady_clock::now() - start >= 1s;
    if (fault == "poll_exits_early" && early) return 0;
    if (fault == "poll_killed_early" && early) die_abruptly();
    if (woken || fault == "poll_ignores_send" || !fs::exists(home_file(".fault-wake"))) continue;
    woken = true;
    WakeReaction reaction = wake_reaction(fault);
    write_to(stdout, reaction.output);
    if (!reaction.keeps_running) return reaction.exit_code;
  }
  return 0;
}

// ---- The home the suite made ----------------------------------------------------------------

// The host settings as the suite must write them for a tool started as `tool_path`: the path
// with forward slashes, the live command after it, no whitespace and no final newline.
std::string expected_settings(std::string tool_path) {
  for (char& c : tool_path) {
    if (c == '\\') c = '/';
  }
  return "{\"env\":{\"CORVEL\":\"" + tool_path + "\",\"LIVE\":\"" + tool_path +
         " live\"},\"hooks\":{}}";
}

// Describes how the home's host files differ from what the suite must write, if they do.
std::optional<std::string> home_files_problem(const std::string& tool_path) {
  const std::pair<const char*, std::string> files[] = {
      {".claude/settings.json", expected_settings(tool_path)},
      {".claude/LIVE_AGENT_IDS.json", R"({"ids":[],"last_used":""})"},
  };
  for (const auto& [name, expected] : files) {
    std::ifstream in(home_file(name), std::ios::binary);
    std::string content = read_all(in);
    if (!in.good() && !in.eof()) content = "(unreadable)";
    if (content != expected) return std::string(name) + " holds " + content + ", not " + expected;
  }
  return std::nullopt;
}

// ---- The faults ----------------------------------------------------------------------------

constexpr std::string_view INVALID_UTF8_SAMPLE =
    "No \xC3\x28"
    "corvels\xF0\x9F\x98."
    "\xED\xA0\x80|\xFF|\xE0\x80\x80|\xF4\x90\x80\x80|\xC3\xA9\xE2\x82\xAC|\xE2\x82";

bool is_command(const Args& args, std::string_view command) {
  return !args.empty() && args[0] == command;
}

// Runs the fault if it changes this run; returns the exit code, or -1 to forward the run.
int inject(const std::string& fault, const std::string& self, const Args& args) {
  if (fault.starts_with("poll_") || fault == "deferred_wakes_poll") {
    if (is_command(args, "poll")) return emulated_poll(fault);
    if (is_command(args, "send")) return emulated_send(fault, args);
    return -1;
  }
  if (fault == "session_id_claims" && std::getenv("CORVEL_SESSION_ID") != nullptr) {
    write_to(stderr, "resolved session " + env_or_empty("CORVEL_SESSION_ID") + "\n");
    return 0;
  }
  if (is_command(args, "setup")) {
    if (fault == "setup_exit_3") return run_real(args) == 0 ? 3 : 4;
    if (fault == "setup_no_ready") {
      write_to(stderr, "READY:" + (args.size() > 1 ? args[1] : std::string()) + "\n");
      return 0;
    }
    if (fault == "setup_stderr_invalid_prefix") write_to(stderr, "\xFF\xFE before\n");
  }
  if (is_command(args, "list")) {
    if (fault == "list_stdout_newline") write_to(stdout, "\n");
    if (fault == "list_invalid_utf8") return write_to(stderr, INVALID_UTF8_SAMPLE), 0;
    if (fault == "list_hangs") hang();
    if (fault == "list_hangs_with_child") hang_with_child(self);
  }
  if (is_command(args, "stop") && fault == "stop_without_token") {
    return write_to(stderr, "line one\nstopped all\n"), 0;
  }
  if (is_command(args, "deliver")) {
    if (fault == "deliver_exit_1") return run_real(args) == 0 ? 1 : 4;
    if (fault == "deliver_killed") die_abruptly();
    if (fault == "deliver_silent") return 0;
    if (fault == "deliver_floods") {
      const std::string chunk(65536, 'x');
      for (int i = 0; i < 16; ++i) write_to(i % 2 == 0 ? stdout : stderr, chunk);
    }
  }
  if (is_command(args, "session-resume") && fault == "session_resume_lists_worker") {
    return write_to(stdout, "testbird\ntestbird-w1\n"), 0;
  }
  if (is_command(args, "reply")) {
    if (fault == "reply_without_token") return write_to(stderr, "nothing to do\n"), 0;
    if (fault == "reply_no_messages") return write_to(stderr, "NO_MESSAGES:target\n"), 0;
  }
  if (is_command(args, "live") && fault == "live_lowercase_usage") {
    return write_to(stderr, "usage: corvel live <command>\n"), 2;
  }
  if (is_command(args, "poll") && fault == "waited_poll_hangs") hang();
  return -1;
}

}  // namespace
}  // namespace native_corvel

int main(int argc, char** argv) {
  using namespace native_corvel;
  binary_standard_streams();  // the faults' bytes, "\r\n" among them, pass unchanged
  Args args = utf8_arguments(argc, argv);
  const std::string self = args.at(0);
  args.erase(args.begin());
  log_invocation(args);
  // Every run of the suite's tool happens in a home the suite made; its files are checked
  // here, against the path the suite started this tool by.
  if (auto problem = home_files_problem(self)) {
    std::cerr << "corvel_faulty: " << *problem << "\n";
    return 90;
  }
  int code = inject(env_or_empty("CORVEL_FAULT"), self, args);
  if (code < 0) forward(args);
  return code;
}

// The operating-system half of the suite: starting the tool as a child process and watching
// it, reading and writing its pipes, the temporary directory and whole-file writes. Errors are
// operating-system error codes, rendered the way the suite's failure messages show them.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace native_corvel {

// An operating-system error code (errno on POSIX).
struct OsError {
  int code = 0;
};

// "NotFound: No such file or directory (os error 2)": kind word, system message and code.
std::string error_description(OsError error);
// "No such file or directory (os error 2)": the system message and the code.
std::string error_display(OsError error);

// How a finished process ended: with an exit code, or (POSIX) killed by a signal.
struct ExitStatus {
  std::optional<int> code;
  int signal = 0;  // meaningful only without a code
};

// One change to the inherited environment: set (value present) or remove (value absent).
struct EnvChange {
  std::string name;
  std::optional<std::string> value;
};

// Whether a standard stream of the child is a new pipe or the suite's own stream.
enum class Stdio { inherit, pipe };

// Everything needed to start a child: the program's path, its arguments (without the program
// name), changes to the inherited environment (for one name the last change wins) and the
// three standard streams. The child starts in the suite's working directory.
struct SpawnSpec {
  std::string program;
  std::vector<std::string> args;
  std::vector<EnvChange> env;
  Stdio in = Stdio::pipe;
  Stdio out = Stdio::pipe;
  Stdio err = Stdio::pipe;
};

// The suite's end of one pipe; closed when released.
class Pipe {
 public:
  Pipe() = default;
  explicit Pipe(int fd) : fd_(fd) {}
  Pipe(Pipe&& other) noexcept;
  Pipe& operator=(Pipe&& other) noexcept;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Reads up to `size` bytes, blocking until some arrive; 0 means end of stream.
  std::variant<std::size_t, OsError> read_some(char* buffer, std::size_t size);
  void close();

 private:
  int fd_ = -1;
};

// Result of a non-blocking exit check.
struct StillRunning {};
using TryWaitResult = std::variant<StillRunning, ExitStatus, OsError>;

// What became of a child whose pipes were driven to the end (see communicate).
struct Finished {
  ExitStatus status;
  std::string out;
  std::string err;
  std::optional<OsError> read_error;  // the first failed read of either stream, if any
};
struct TimedOut {};  // the deadline passed first; the child has been killed and reaped
using Communicated = std::variant<Finished, TimedOut, OsError>;

// A started child process. Releasing the handle closes its pipes but never terminates the
// child; a child still running is reaped in the background once it ends.
class Child {
 public:
  static std::variant<Child, OsError> spawn(const SpawnSpec& spec);

  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  // The suite's ends of the piped streams; empty once taken or when not piped.
  Pipe take_stdin() { return std::move(stdin_); }
  Pipe take_stdout() { return std::move(stdout_); }
  Pipe take_stderr() { return std::move(stderr_); }

  // Asks whether the child has ended without waiting; an ended child's status is kept and
  // returned again by every later call.
  TryWaitResult try_wait();
  // Waits until the child ends or the deadline passes (nullopt: still running).
  std::variant<std::optional<ExitStatus>, OsError> wait_until(
      std::chrono::steady_clock::time_point deadline);
  // Forcibly ends the child (nothing happens if it has ended) and waits for it; errors of
  // either step are ignored.
  void kill_and_reap();

 private:
  Child(int pid, int pidfd, Pipe in, Pipe out, Pipe err);
  int pid_ = -1;
  int pidfd_ = -1;
  std::optional<ExitStatus> status_;
  Pipe stdin_, stdout_, stderr_;
};

// Writes `input` (when present) to the child's standard input and closes it (at once when
// absent), reads its standard output and standard error to their ends concurrently, then
// waits for it to exit. A child that exits without reading its input is not an error. A
// stream whose read fails yields empty bytes. When the deadline passes first, the child is
// killed and reaped and TimedOut is returned.
Communicated communicate(Child& child, const std::optional<std::string>& input,
                         std::chrono::steady_clock::time_point deadline);

// Creates a new, uniquely named, empty directory inside the system's temporary directory.
std::variant<std::filesystem::path, OsError> make_temp_dir(std::string_view prefix);

// Creates or truncates `path` and writes exactly `bytes` to it.
std::optional<OsError> write_file(const std::filesystem::path& path, std::string_view bytes);

// Replaces the current process with `program` run with `args` (without the program name);
// returns only when that fails.
OsError replace_process(const std::string& program, const std::vector<std::string>& args);

// Ends the current process the way a crash does (POSIX: SIGKILL).
[[noreturn]] void die_abruptly();

}  // namespace native_corvel

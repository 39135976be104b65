// Starting programs as child processes and watching them: environment changes, pipes on the
// standard streams, exit checks, waits with deadlines and forced ends. One interface with a POSIX
// and a Windows half. Text (paths, arguments, environment) is UTF-8 on both.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/os_error.h"
#include "base/owned_handle.h"

namespace subprocess {

// Failures are the operating system's, described by the base library's texts.
using base::error_description;
using base::error_display;
using base::last_os_error;
using base::OsError;

// How a finished process ended: with an exit code (on Windows always: the 32-bit exit value read
// as signed, so a crash status such as 0xC0000005 is negative) or, on POSIX, killed by a signal.
struct ExitStatus {
  std::optional<int> code;
  int signal = 0;  // meaningful only without a code
};

// One change to the inherited environment: set (value present) or remove (value absent).
// Names compare as the platform compares them (ignoring case on Windows).
struct EnvChange {
  std::string name;
  std::optional<std::string> value;
};

// Whether a standard stream of the child is a new pipe or the parent's own stream.
enum class Stdio { inherit, pipe };

// Everything needed to start a child: the program's path, its arguments (without the program
// name), changes to the inherited environment (for one name the last change wins) and the three
// standard streams. The child starts in the parent's working directory and inherits no other
// handle or descriptor. With `own_group` the child leads a group of its own (POSIX: a process
// group; Windows: a Job object) that a forced end takes down whole; without it, it stays in its
// parent's group.
struct SpawnSpec {
  std::string program;
  std::vector<std::string> args;
  std::vector<EnvChange> env;
  Stdio in = Stdio::pipe;
  Stdio out = Stdio::pipe;
  Stdio err = Stdio::pipe;
  bool own_group = true;
};

// A descriptor (POSIX) or handle (Windows).
using base::NativeHandle;

// The parent's end of one pipe; closed when released.
class Pipe {
 public:
  Pipe() = default;
  explicit Pipe(NativeHandle handle) : handle_(handle) {}

  bool is_open() const { return handle_.valid(); }
  NativeHandle native_handle() const { return handle_.get(); }
  // Reads up to `size` bytes, blocking until some arrive; 0 means end of stream.
  std::variant<std::size_t, OsError> read_some(char* buffer, std::size_t size);
  void close();

  static constexpr NativeHandle CLOSED = base::NO_HANDLE;

 private:
  base::OwnedHandle handle_;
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
struct TimedOut {};  // the deadline passed first; the child and all it started have been killed
using Communicated = std::variant<Finished, TimedOut, OsError>;

// A started child process, together with every process it starts in turn that stays in its
// group (see SpawnSpec::own_group). Releasing the handle closes its pipes but never
// terminates the child; a child still running is reaped once it ends. On Windows, whatever is
// still running when the parent process itself ends is ended with it.
class Child {
 public:
  static std::variant<Child, OsError> spawn(const SpawnSpec& spec);

  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  // The parent's ends of the piped streams; empty once taken or when not piped.
  Pipe take_stdin() { return std::move(stdin_); }
  Pipe take_stdout() { return std::move(stdout_); }
  Pipe take_stderr() { return std::move(stderr_); }

  // The child's process number.
  std::int64_t pid() const { return pid_; }
  // What a wait for the child's end can watch beside other handles: its process descriptor
  // (POSIX, CLOSED where the system has none) or process handle (Windows).
  NativeHandle process_handle() const { return process_; }

  // Asks whether the child has ended without waiting; an ended child's status is kept and
  // returned again by every later call.
  TryWaitResult try_wait();
  // Waits until the child ends or the deadline passes (nullopt: still running).
  std::variant<std::optional<ExitStatus>, OsError> wait_until(
      std::chrono::steady_clock::time_point deadline);
  // Forcibly ends the child and everything it started (nothing happens to an ended child) and
  // waits for it; errors of either step are ignored.
  void kill_and_reap();
  // Forcibly ends everything in the child's group, the child too if it still runs, without
  // waiting; nothing happens without a group of its own. Touches nothing another thread's
  // waits change, so it may be called while another thread waits for the child.
  void end_group();
  // Asks the child to end on its own (POSIX: SIGTERM; `interrupt`: SIGINT, as Ctrl-C in a
  // terminal does). False where the platform has no such request for a process without a
  // console (Windows).
  bool request_termination(bool interrupt = false);

 private:
  Child(std::int64_t pid, NativeHandle process, NativeHandle group, Pipe in, Pipe out, Pipe err);
  std::int64_t pid_ = -1;
  NativeHandle process_ = Pipe::CLOSED;  // pidfd (POSIX, may be absent) or process handle
  NativeHandle group_ = Pipe::CLOSED;    // Job object (Windows); unused on POSIX
  std::optional<ExitStatus> status_;
  Pipe stdin_, stdout_, stderr_;
};

// Writes `input` (when present) to the child's standard input and closes it (at once when
// absent), reads its standard output and standard error to their ends concurrently, then waits
// for it to exit. A child that exits without reading its input is not an error. A stream whose
// read fails yields empty bytes. When the deadline passes first, the child and everything it
// started are killed and reaped and TimedOut is returned. With `after_exit`, the streams are
// read for that long at most once the child has ended: a process it left behind that still
// holds them then has its group ended (end_group), and what arrived until then is returned.
Communicated communicate(Child& child, const std::optional<std::string>& input,
                         std::chrono::steady_clock::time_point deadline,
                         std::optional<std::chrono::milliseconds> after_exit = std::nullopt);

// Runs `program` with `args` (without the program name) in place of the current process, on the
// same standard streams. Returns only when that fails. POSIX replaces the process image; Windows
// runs the program as a child and ends with its exit value.
OsError replace_process(const std::string& program, const std::vector<std::string>& args);

// Ends the current process the way a crash does (POSIX: SIGKILL; Windows: exit value
// 0xC0000005, an access violation).
[[noreturn]] void die_abruptly();

// The value of an environment variable of the current process, as UTF-8.
std::optional<std::string> env_var(std::string_view name);

// The current process's command-line words as UTF-8, the program first. POSIX hands back argv;
// Windows reads the command line as UTF-16, since argv holds it in the ANSI code page.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Puts standard input, output and error into binary mode, so that bytes pass unchanged (Windows
// otherwise turns "\n" into "\r\n"); nothing to do on POSIX.
void binary_standard_streams();

}  // namespace subprocess

#include "subprocess/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace subprocess {
namespace {

using Clock = std::chrono::steady_clock;

int fd_of(NativeHandle handle) {
  return static_cast<int>(handle);
}

OsError last_error() {
  return last_os_error();
}

ExitStatus decode_status(int raw) {
  ExitStatus status;
  if (WIFEXITED(raw)) {
    status.code = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status.signal = WTERMSIG(raw);
  }
  return status;
}

// Blocks and returns the status of `pid`, retrying interrupted waits.
std::variant<ExitStatus, OsError> blocking_wait(int pid) {
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return last_error();
  }
  return decode_status(raw);
}

// Milliseconds left until `deadline`, rounded up so that a wake-up is never early.
int millis_until(Clock::time_point deadline) {
  auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the whole suite.
// While this guard lives the signal is blocked on the calling thread only; a SIGPIPE raised
// by our own write is consumed before the thread's mask is restored.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_only_);
    sigaddset(&pipe_only_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only_, &previous_);
  }
  ~SigpipeGuard() {
    if (raised_) {
      timespec no_wait{};
      while (sigtimedwait(&pipe_only_, nullptr, &no_wait) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  void note_broken_pipe() { raised_ = true; }

 private:
  sigset_t pipe_only_{};
  sigset_t previous_{};
  bool raised_ = false;
};

// A child's environment: the inherited entries that no change names, pointed to where they
// are, then the set values (the last change of a name winning), which `storage` holds.
struct ChildEnvironment {
  std::vector<std::string> storage;
  std::vector<char*> entries;  // null-terminated, for execve
};

ChildEnvironment child_environment(const std::vector<EnvChange>& changes) {
  ChildEnvironment env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    std::string_view name = text.substr(0, text.find('='));
    if (std::none_of(changes.begin(), changes.end(),
                     [&](const EnvChange& change) { return change.name == name; })) {
      env.entries.push_back(*entry);
    }
  }
  for (auto change = changes.begin(); change != changes.end(); ++change) {
    if (!change->value) continue;
    auto later = std::find_if(change + 1, changes.end(),
                              [&](const EnvChange& other) { return other.name == change->name; });
    if (later == changes.end()) env.storage.push_back(change->name + "=" + *change->value);
  }
  // Pointed to only now: the storage no longer grows.
  for (std::string& text : env.storage) env.entries.push_back(text.data());
  env.entries.push_back(nullptr);
  return env;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The suite's and the child's ends of one standard stream.
struct StreamEnds {
  int parent = -1;
  int child = -1;
};

std::variant<StreamEnds, OsError> open_stream(Stdio mode, bool child_reads) {
  if (mode == Stdio::inherit) return StreamEnds{};
  int fds[2];
  // Close-on-exec from the start, so that children started concurrently by other tests
  // never inherit this pipe and keep it open.
  if (pipe2(fds, O_CLOEXEC) != 0) return last_error();
  return child_reads ? StreamEnds{fds[1], fds[0]} : StreamEnds{fds[0], fds[1]};
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  void connect(const StreamEnds& ends, int target) {
    if (ends.child >= 0) posix_spawn_file_actions_adddup2(&actions_, ends.child, target);
  }
  // The child gets its three standard streams and nothing else the parent has open, with an
  // empty signal mask and SIGPIPE at its default action, in a process group of its own so that
  // a forced end reaches everything it started.
  void finish(bool own_group) {
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes_, &pipe_only);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (own_group) {
      posix_spawnattr_setpgroup(&attributes_, 0);
      flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes_, flags);
  }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

void close_fd(int fd) {
  if (fd >= 0) ::close(fd);
}

void close_ends(const StreamEnds (&ends)[3]) {
  for (const StreamEnds& e : ends) {
    close_fd(e.parent);
    close_fd(e.child);
  }
}

void set_nonblocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The pipes of one communicate() call and the bytes gathered so far.
struct Exchange {
  Pipe in, out, err;
  std::string_view input;
  std::size_t written = 0;
  std::string out_bytes, err_bytes;
  std::optional<OsError> read_error;
};

void feed_input(Exchange& x, SigpipeGuard& guard) {
  ssize_t n =
      ::write(fd_of(x.in.native_handle()), x.input.data() + x.written, x.input.size() - x.written);
  if (n > 0) {
    x.written += static_cast<std::size_t>(n);
    if (x.written == x.input.size()) x.in.close();
  } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
    // The child closed its input or ended first; what it did not read is not our concern.
    if (errno == EPIPE) guard.note_broken_pipe();
    x.in.close();
  }
}

void drain_output(Pipe& pipe, std::string& bytes, std::optional<OsError>& read_error) {
  char buffer[65536];
  ssize_t n = ::read(fd_of(pipe.native_handle()), buffer, sizeof buffer);
  if (n > 0) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  } else if (n == 0) {
    pipe.close();
  } else if (errno != EINTR && errno != EAGAIN) {
    if (!read_error) read_error = last_error();
    bytes.clear();  // a stream that could not be read counts as empty
    pipe.close();
  }
}

// Reads what is ready on `pipe` without waiting, then closes it.
void drain_ready_and_close(Pipe& pipe, std::string& bytes, std::optional<OsError>& read_error) {
  if (!pipe.is_open()) return;
  set_nonblocking(fd_of(pipe.native_handle()));
  while (pipe.is_open()) {
    std::size_t before = bytes.size();
    drain_output(pipe, bytes, read_error);
    if (pipe.is_open() && bytes.size() == before) pipe.close();  // nothing more now
  }
}

// How long the pipes are read after the child's end (see communicate's `after_exit`).
struct Linger {
  std::optional<std::chrono::milliseconds> after_exit;
  std::optional<Clock::time_point> until;  // set once the child has ended
};

// Moves all three pipes until each is closed; false when the deadline passed first. With a
// linger, the child's end is watched too (through its process descriptor when it has one,
// else by looking at short intervals), and the pipes stop being read once it has passed.
bool pump(Exchange& x, Child& child, NativeHandle process, Linger& linger,
          Clock::time_point deadline) {
  SigpipeGuard guard;
  while (x.in.is_open() || x.out.is_open() || x.err.is_open()) {
    const bool watch_end = linger.after_exit && !linger.until;
    pollfd fds[4] = {{fd_of(x.in.native_handle()), POLLOUT, 0},
                     {fd_of(x.out.native_handle()), POLLIN, 0},
                     {fd_of(x.err.native_handle()), POLLIN, 0},
                     {watch_end ? fd_of(process) : -1, POLLIN, 0}};
    int timeout = millis_until(std::min(deadline, linger.until.value_or(deadline)));
    if (watch_end && process == Pipe::CLOSED) timeout = std::min(timeout, 10);
    if (timeout == 0 && Clock::now() >= deadline) return false;
    int ready = timeout == 0 ? 0 : ::poll(fds, 4, timeout);
    if (ready < 0 && errno != EINTR) return false;
    // With a process descriptor the child's end is looked at only once it has signalled it,
    // not at every arrival of output.
    const bool may_have_ended = process == Pipe::CLOSED || (ready > 0 && fds[3].revents != 0);
    if (watch_end && may_have_ended && std::holds_alternative<ExitStatus>(child.try_wait())) {
      linger.until = Clock::now() + *linger.after_exit;
    }
    if (linger.until && Clock::now() >= *linger.until) {
      // What the child left behind holds its pipes: it goes, and what arrived is the output.
      child.end_group();
      x.in.close();
      drain_ready_and_close(x.out, x.out_bytes, x.read_error);
      drain_ready_and_close(x.err, x.err_bytes, x.read_error);
      return true;
    }
    if (ready <= 0) continue;
    if (fds[0].revents != 0) feed_input(x, guard);
    if (fds[1].revents != 0) drain_output(x.out, x.out_bytes, x.read_error);
    if (fds[2].revents != 0) drain_output(x.err, x.err_bytes, x.read_error);
  }
  return true;
}

}  // namespace

std::variant<std::size_t, OsError> Pipe::read_some(char* buffer, std::size_t size) {
  while (true) {
    ssize_t n = ::read(fd_of(handle_.get()), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return last_error();
  }
}

Child::~Child() {
  if (process_ != Pipe::CLOSED) close_fd(fd_of(process_));
  if (pid_ <= 0 || status_) return;
  if (std::holds_alternative<StillRunning>(try_wait())) {
    // Still running: it is left alone, and reaped once it ends so that no zombie remains.
    try {
      std::thread([pid = static_cast<pid_t>(pid_)] { blocking_wait(pid); }).detach();
    } catch (const std::system_error&) {
    }
  }
}

std::variant<Child, OsError> Child::spawn(const SpawnSpec& spec) {
  StreamEnds ends[3];
  const Stdio modes[3] = {spec.in, spec.out, spec.err};
  for (int i = 0; i < 3; ++i) {
    auto opened = open_stream(modes[i], i == 0);
    if (auto* error = std::get_if<OsError>(&opened)) {
      close_ends(ends);
      return *error;
    }
    ends[i] = std::get<StreamEnds>(opened);
  }
  SpawnSetup setup;
  for (int i = 0; i < 3; ++i) setup.connect(ends[i], i);
  setup.finish(spec.own_group);

  std::vector<std::string> arg_texts{spec.program};
  arg_texts.insert(arg_texts.end(), spec.args.begin(), spec.args.end());
  ChildEnvironment env = child_environment(spec.env);
  std::vector<char*> argv = pointers_to(arg_texts);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, spec.program.c_str(), setup.actions(), setup.attributes(), argv.data(),
                       env.entries.data());
  for (const StreamEnds& e : ends) close_fd(e.child);
  if (rc != 0) {
    for (const StreamEnds& e : ends) close_fd(e.parent);
    return OsError{rc};
  }
  // Without a process descriptor, waits fall back to checking at short intervals.
  long pidfd = syscall(SYS_pidfd_open, pid, 0);
  return Child(pid, pidfd >= 0 ? pidfd : Pipe::CLOSED, spec.own_group ? pid : Pipe::CLOSED,
               Pipe(ends[0].parent), Pipe(ends[1].parent), Pipe(ends[2].parent));
}

TryWaitResult Child::try_wait() {
  if (status_) return *status_;
  int raw = 0;
  while (true) {
    pid_t r = waitpid(static_cast<pid_t>(pid_), &raw, WNOHANG);
    if (r == 0) return StillRunning{};
    if (r == pid_) break;
    if (errno != EINTR) return last_error();
  }
  status_ = decode_status(raw);
  return *status_;
}

std::variant<std::optional<ExitStatus>, OsError> Child::wait_until(Clock::time_point deadline) {
  while (true) {
    TryWaitResult now = try_wait();
    if (auto* status = std::get_if<ExitStatus>(&now)) return std::optional<ExitStatus>(*status);
    if (auto* error = std::get_if<OsError>(&now)) return *error;
    int timeout = millis_until(deadline);
    if (timeout == 0) return std::optional<ExitStatus>();
    if (process_ != Pipe::CLOSED) {
      pollfd fd{fd_of(process_), POLLIN, 0};
      ::poll(&fd, 1, timeout);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout, 2)));
    }
  }
}

void Child::end_group() {
  if (group_ != Pipe::CLOSED) ::kill(-static_cast<pid_t>(group_), SIGKILL);
}

void Child::kill_and_reap() {
  if (pid_ <= 0 || status_) return;
  // The whole process group, when the child leads one: its own children go with it.
  if (group_ != Pipe::CLOSED) ::kill(-static_cast<pid_t>(group_), SIGKILL);
  ::kill(static_cast<pid_t>(pid_), SIGKILL);
  auto waited = blocking_wait(static_cast<pid_t>(pid_));
  if (auto* status = std::get_if<ExitStatus>(&waited)) status_ = *status;
}

bool Child::request_termination(bool interrupt) {
  if (pid_ <= 0 || status_) return true;
  return ::kill(static_cast<pid_t>(pid_), interrupt ? SIGINT : SIGTERM) == 0;
}

Communicated communicate(Child& child, const std::optional<std::string>& input,
                         Clock::time_point deadline,
                         std::optional<std::chrono::milliseconds> after_exit) {
  Exchange x{child.take_stdin(), child.take_stdout(), child.take_stderr(), {}, 0, {}, {}, {}};
  if (input && !input->empty() && x.in.is_open()) {
    x.input = *input;
    set_nonblocking(fd_of(x.in.native_handle()));
  } else {
    // Nothing to send: the child sees the end of its input at once.
    x.in.close();
  }
  Linger linger{after_exit, std::nullopt};
  if (!pump(x, child, child.process_handle(), linger, deadline)) {
    child.kill_and_reap();
    return TimedOut{};
  }
  auto waited = child.wait_until(deadline);
  if (auto* error = std::get_if<OsError>(&waited)) return *error;
  const auto& status = std::get<std::optional<ExitStatus>>(waited);
  if (!status) {
    child.kill_and_reap();
    return TimedOut{};
  }
  return Finished{*status, std::move(x.out_bytes), std::move(x.err_bytes), x.read_error};
}

OsError replace_process(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> arg_texts{program};
  arg_texts.insert(arg_texts.end(), args.begin(), args.end());
  std::vector<char*> argv = pointers_to(arg_texts);
  execv(program.c_str(), argv.data());
  return last_error();
}

std::optional<std::string> env_var(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void binary_standard_streams() {}

void die_abruptly() {
  ::kill(::getpid(), SIGKILL);
  std::abort();
}

}  // namespace subprocess

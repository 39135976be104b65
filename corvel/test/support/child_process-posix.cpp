/*
 * Runs the corvel executable through posix_spawn with its standard streams redirected, and
 * collects its output and exit code. One path runs a command to its end; the other keeps a process
 * beside the test and reads its pipes only while a caller waits in a reading method. There, a
 * descriptor of -1 means that its stream has ended, and a set exit code that the process was
 * reaped.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace corvel::testing {
namespace {

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {fds[0], fds[1]};
}

// Inherited entries named in changes are dropped first, then those with a value are appended.
// CORVEL_SESSION_ID mapped to nullopt is thus dropped and not added again, so the child sees it
// unset.
std::vector<std::string> environment_with(const EnvChanges& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (changes.count(name) == 0) env.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

// The pointers lead into the strings themselves, so texts must outlive the result and stay
// unchanged; the closing null ends argv and envp.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Starts corvel with the three standard streams on the given descriptors.
long spawn(const std::vector<std::string>& args, const EnvChanges& env, int in_fd, int out_fd,
           int err_fd) {
  std::vector<std::string> argv_texts{corvel_executable().string()};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = environment_with(env);
  auto argv = pointers(argv_texts);
  auto envp = pointers(env_texts);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The pipe ends are close-on-exec but their dup2 copies are not, so the child keeps them just as
  // 0 to 2. A write end of its own input left open would hide the end of that input from it.
  posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number instead of setting errno.
  if (failed != 0) throw std::runtime_error(std::string("spawn failed: ") + std::strerror(failed));
  return pid;
}

int decode_status(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True means fd is still open, even after an interrupted read that brought nothing; at the end or
// on an error fd is closed and becomes -1, which the callers' loops test.
bool read_some(int& fd, std::string& into) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && errno == EINTR) return true;
  ::close(fd);
  fd = -1;
  return false;
}

}  // namespace

std::filesystem::path corvel_executable() {
  return CORVEL_EXECUTABLE;
}

EnvChanges child_env(const std::filesystem::path& home) {
  return {{"HOME", home.string()},
          {"USERPROFILE", home.string()},
          {"KRY_HOME", (home / ".kry").string()},
          {"CORVEL_SESSION_ID", std::nullopt}};
}

ChildResult run_corvel(const std::vector<std::string>& args, const EnvChanges& env,
                       const std::string& input) {
  const Pipe in = make_pipe();
  const Pipe out = make_pipe();
  const Pipe err = make_pipe();
  // Once the child has its copies, its ends are closed here: a write end left open in the parent
  // would keep the loop below from seeing the end of output.
  const long pid = spawn(args, env, in.read, out.write, err.write);
  ::close(in.read);
  ::close(out.write);
  ::close(err.write);
  // Input needs its own thread: a child that fills an output pipe before reading all its input
  // would otherwise block against a parent stuck in write.
  std::thread writer([fd = in.write, &input] {
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  ChildResult result;
  int out_fd = out.read;
  int err_fd = err.read;
  while (out_fd >= 0 || err_fd >= 0) {
    // poll ignores a negative descriptor and leaves its revents 0. Any event leads to a read,
    // because a hang-up can come without POLLIN.
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (out_fd >= 0 && fds[0].revents != 0) read_some(out_fd, result.out);
    if (err_fd >= 0 && fds[1].revents != 0) read_some(err_fd, result.err);
  }
  writer.join();
  int status = 0;
  while (::waitpid(static_cast<pid_t>(pid), &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = decode_status(status);
  return result;
}

BackgroundCorvel::BackgroundCorvel(const std::vector<std::string>& args, const EnvChanges& env) {
  const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const Pipe out = make_pipe();
  const Pipe err = make_pipe();
  pid_ = spawn(args, env, devnull, out.write, err.write);
  ::close(devnull);
  ::close(out.write);
  ::close(err.write);
  out_fd_ = out.read;
  err_fd_ = err.read;
}

BackgroundCorvel::~BackgroundCorvel() {
  // After finish the process is reaped, and its number may already belong to another one.
  if (!exit_code_) {
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    int status = 0;
    ::waitpid(static_cast<pid_t>(pid_), &status, 0);
  }
  if (out_fd_ >= 0) ::close(out_fd_);
  if (err_fd_ >= 0) ::close(err_fd_);
}

// False means a timeout, an error or two ended streams. Since a quiet 100 ms also gives false, the
// waiting methods check the descriptors too before giving up.
bool BackgroundCorvel::pump(std::chrono::milliseconds timeout) {
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  const int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
  if (ready <= 0) return ready < 0 && errno == EINTR;
  if (out_fd_ >= 0 && fds[0].revents != 0) read_some(out_fd_, out_);
  if (err_fd_ >= 0 && fds[1].revents != 0) read_some(err_fd_, err_);
  return true;
}

std::string BackgroundCorvel::read_until(const std::function<bool(const std::string&)>& done,
                                         std::chrono::seconds guard) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (!done(out_) && std::chrono::steady_clock::now() < deadline) {
    if (!pump(std::chrono::milliseconds(100)) && out_fd_ < 0 && err_fd_ < 0) break;
  }
  return out_;
}

bool BackgroundCorvel::wait_for_stderr(const std::string& token, std::chrono::seconds guard) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (err_.find(token) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    if (!pump(std::chrono::milliseconds(100)) && out_fd_ < 0 && err_fd_ < 0) break;
  }
  return err_.find(token) != std::string::npos;
}

ChildResult BackgroundCorvel::finish(std::chrono::seconds guard) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while ((out_fd_ >= 0 || err_fd_ >= 0) && std::chrono::steady_clock::now() < deadline) {
    pump(std::chrono::milliseconds(100));
  }
  if (out_fd_ >= 0 || err_fd_ >= 0) ::kill(static_cast<pid_t>(pid_), SIGKILL);
  int status = 0;
  while (::waitpid(static_cast<pid_t>(pid_), &status, 0) < 0 && errno == EINTR) {
  }
  exit_code_ = decode_status(status);
  // Collects what the pipes still hold after the exit, until both end or nothing comes for 100 ms.
  while (pump(std::chrono::milliseconds(100))) {
  }
  return {*exit_code_, out_, err_};
}

void BackgroundCorvel::request_termination() {
  ::kill(static_cast<pid_t>(pid_), SIGTERM);
}

long ended_process_id() {
  const pid_t pid = ::fork();
  // _exit skips the exit handlers and stdio buffers copied from the test process.
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

}  // namespace corvel::testing

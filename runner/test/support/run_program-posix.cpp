/*
 * Runs a child through fork and execve, with three pipes as its standard streams. The child
 * rewires its descriptors and applies the environment changes before the exec; the parent closes
 * the child's pipe ends, lets pump move the data until both outputs close, and only then collects
 * the exit status.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/run_program.h"

extern char** environ;

namespace runner_test {
namespace {

void check(bool ok, const char* what) {
  // Reads errno, so it must directly follow the call it judges.
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Drains both pipes and feeds stdin without blocking on any one of them.
void pump(int in_fd, const std::string& input, int out_fd, int err_fd, ProgramResult& result) {
  std::size_t written = 0;
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  while (out_fd >= 0 || err_fd >= 0) {
    // poll ignores negative descriptors, so a finished stream keeps its slot and the indexes stay
    // fixed.
    pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      check(false, "poll");
    }
    char buffer[65536];
    int* fdp[2] = {&out_fd, &err_fd};
    std::string* sinks[2] = {&result.out, &result.err};
    for (int i = 0; i < 2; ++i) {
      // Not only POLLIN counts: a hang-up also sets revents, and the read that follows returns 0
      // and closes the stream.
      if (*fdp[i] < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(*fdp[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(*fdp[i]);
        *fdp[i] = -1;
      }
    }
    if (in_fd >= 0 && fds[2].revents != 0) {
      ssize_t n = write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EINTR) || written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
}

}  // namespace

ProgramResult run_program(const ProgramSpec& spec) {
  int in[2], out[2], err[2];
  check(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0,
        "pipe");
  // Without this, writing to a child that has closed its stdin would kill the test process instead
  // of failing with EPIPE.
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    // dup2 clears close-on-exec on the copies, so only 0, 1 and 2 survive the exec.
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (const auto& [name, value] : spec.env) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::vector<char*> argv;
    for (const auto& a : spec.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execve(argv[0], argv.data(), environ);
    // _exit skips exit handlers and stdio flushing, which belong to the parent.
    _exit(127);
  }
  close(in[0]);
  // While the parent holds a write end, the matching read end never reports end of file and pump
  // would not finish.
  close(out[1]);
  close(err[1]);
  ProgramResult result;
  pump(in[1], spec.stdin_bytes, out[0], err[0], result);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace runner_test

/*
 * Moves bytes between memory and the standard streams with bare system calls, repeating those that
 * a signal interrupts. Once watch_termination_requests() has run, a termination signal sets a
 * shared flag and also ends a waiting poll(), so write_stdout_unless() can promptly ask its caller
 * whether to go on. The flag is never cleared again.
 */
#include "platform/console.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace corvel {
namespace {

// A handler can run between any two instructions, so the flag has the type that the language lets
// a handler write.
volatile std::sig_atomic_t termination_flag = 0;

extern "C" void on_termination_request(int) {
  termination_flag = 1;
}

}  // namespace

void prepare_console() {
  std::signal(SIGPIPE, SIG_IGN);
}

bool stdin_is_terminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

std::optional<std::string> read_stdin(std::size_t limit) {
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EBADF) return content;
      throw std::system_error(errno, std::generic_category(), "cannot read standard input");
    }
    if (n == 0) return content;
    // Checked before appending, so content never outgrows limit. With a limit of 100000, reads of
    // 65536 and 34464 bytes are kept, while one byte more returns nothing.
    if (content.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

bool write_stdout(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

WriteResult write_stdout_unless(std::string_view bytes, const std::function<bool()>& give_up) {
  // Writes no more than a pipe takes at once after it reported room, so no write blocks for
  // long; poll() returns on a termination request as well, since no handler restarts it.
  constexpr std::size_t PIPE_CHUNK = PIPE_BUF;
  constexpr int PATIENCE_MS = 500;
  std::size_t done = 0;
  while (done < bytes.size()) {
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    const int ready = ::poll(&out, 1, PATIENCE_MS);
    if (ready < 0 && errno != EINTR) return WriteResult::failed;
    // Zero is a timeout and a negative value can only be EINTR here, so a signal leads to
    // give_up() without waiting out the 500 ms.
    if (ready <= 0) {
      if (give_up()) return WriteResult::given_up;
      continue;
    }
    const std::size_t chunk = std::min(PIPE_CHUNK, bytes.size() - done);
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return WriteResult::failed;
    }
    // A write may take less than chunk; the next round polls again and continues after the bytes
    // taken.
    done += static_cast<std::size_t>(n);
  }
  return WriteResult::written;
}

void watch_termination_requests() {
  struct sigaction action {};
  action.sa_handler = on_termination_request;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting poll() must return and look at the flag
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    ::sigaction(signal_number, &action, nullptr);
  }
}

bool termination_requested() {
  return termination_flag != 0;
}

}  // namespace corvel

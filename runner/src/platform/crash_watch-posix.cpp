#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <thread>

#include "platform/crash_watch.h"
#include "platform/termination_text.h"

namespace runner {
namespace {

constexpr int WATCHED[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM};
struct sigaction previous_actions[std::size(WATCHED)];

// The signal handler only writes the signal's number into this pipe; the watcher thread
// reads it and does the work a signal handler must not do. A 0 byte stops the watcher.
int wake_pipe[2] = {-1, -1};
std::thread watcher;
AbnormalEndHandler end_handler = nullptr;
int crash_exit_status = 1;
std::atomic<int> claimed_signal{0};
thread_local bool on_watcher = false;

void write_byte(unsigned char byte) {
  while (write(wake_pipe[1], &byte, 1) < 0 && errno == EINTR) {
  }
}

void on_signal(int signal_number) {
  // The report itself crashed: nothing more can be done for it. (A request to terminate may
  // land on any thread, the watcher's too, and is handled as anywhere else.)
  if (on_watcher && signal_number != SIGTERM) _exit(crash_exit_status);
  int expected = 0;
  if (claimed_signal.compare_exchange_strong(expected, signal_number))
    write_byte(static_cast<unsigned char>(signal_number));
  if (signal_number == SIGTERM) return;
  // A crashed thread cannot go on. It waits for the watcher to end the process, and ends it
  // itself when the watcher cannot (say, it waits for a lock the crashed thread holds).
  for (int tick = 0; tick < 150; ++tick) {
    timespec pause{0, 100'000'000};
    nanosleep(&pause, nullptr);
  }
  _exit(crash_exit_status);
}

void watch() {
  on_watcher = true;
  for (;;) {
    unsigned char byte = 0;
    ssize_t got = read(wake_pipe[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || byte == 0) return;
    int signal_number = byte;
    end_handler(
        {termination_text(static_cast<std::uint32_t>(signal_number)), signal_number == SIGTERM});
    if (signal_number == SIGTERM) {
      // Ends as the request asked: killed by the signal.
      ::signal(SIGTERM, SIG_DFL);
      ::raise(SIGTERM);
    }
    _exit(crash_exit_status);
  }
}

}  // namespace

void start_crash_watch(AbnormalEndHandler handler, int crash_status) {
  if (pipe(wake_pipe) != 0) return;  // unwatched: the run goes on as it would without
  end_handler = handler;
  crash_exit_status = crash_status;
  claimed_signal = 0;
  watcher = std::thread(watch);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(WATCHED); ++i)
    sigaction(WATCHED[i], &action, &previous_actions[i]);
}

void stop_crash_watch() {
  if (!watcher.joinable()) return;
  for (std::size_t i = 0; i < std::size(WATCHED); ++i)
    sigaction(WATCHED[i], &previous_actions[i], nullptr);
  write_byte(0);
  watcher.join();
  close(wake_pipe[0]);
  close(wake_pipe[1]);
  wake_pipe[0] = wake_pipe[1] = -1;
}

void end_process_now(int status) {
  _exit(status);
}

}  // namespace runner

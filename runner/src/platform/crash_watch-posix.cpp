#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <thread>
#include <utility>

#include "platform/crash_watch.h"
#include "platform/termination_text.h"

namespace runner {
namespace {

constexpr int WATCHED[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT};
struct sigaction previous_actions[std::size(WATCHED)];

// The signal handler only writes the signal's number into this pipe; the watcher thread
// reads it and does the work a signal handler must not do. A 0 byte stops the watcher.
int wake_pipe[2] = {-1, -1};
// Never destroyed while it runs: a process that ends through exit() during the watch (a child
// of the isolated mode does) must not meet a joinable thread among its static objects.
std::thread* watcher = nullptr;
AbnormalEndHandler end_handler = nullptr;
int crash_exit_status = 1;
std::atomic<int> claimed_signal{0};
thread_local bool on_watcher = false;

// Once an abnormal end is being handled, the process ends within this time even when the
// handling hangs (a write to a pipe that nobody reads, a lock never released): its reports may
// then be incomplete, but the process never outlives the end it was asked for.
constexpr std::chrono::seconds END_PATIENCE{10};
// The watcher writes the claimed signal's number into this pipe as it starts handling it; a
// thread of its own then keeps the time. A 0 byte stops that thread.
int bound_pipe[2] = {-1, -1};
std::thread* bounder = nullptr;

void write_byte(int fd, unsigned char byte) {
  while (write(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

void write_byte(unsigned char byte) {
  write_byte(wake_pipe[1], byte);
}

bool is_request(int signal_number) {
  return signal_number == SIGTERM || signal_number == SIGINT;
}

// Ends the process killed by `signal_number`, as it would have been without the watch.
[[noreturn]] void end_by_signal(int signal_number) {
  ::signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
  _exit(128 + signal_number);  // a signal whose default action does not end the process
}

[[noreturn]] void end_crashed(int signal_number) {
  if (crash_exit_status == END_AS_CRASHED) end_by_signal(signal_number);
  _exit(crash_exit_status);
}

void on_signal(int signal_number) {
  // The report itself crashed: nothing more can be done for it. (A request to terminate may
  // land on any thread, the watcher's too, and is handled as anywhere else.)
  if (on_watcher && !is_request(signal_number)) end_crashed(signal_number);
  int expected = 0;
  if (claimed_signal.compare_exchange_strong(expected, signal_number))
    write_byte(static_cast<unsigned char>(signal_number));
  if (is_request(signal_number)) return;
  // A crashed thread cannot go on. It waits for the watcher to end the process, and ends it
  // itself when the watcher cannot (say, it waits for a lock the crashed thread holds).
  for (int tick = 0; tick < 150; ++tick) {
    timespec pause{0, 100'000'000};
    nanosleep(&pause, nullptr);
  }
  end_crashed(signal_number);
}

// Reads one byte from `fd`, retrying interrupted reads; 0 at the end of the pipe.
unsigned char read_byte(int fd) {
  for (;;) {
    unsigned char byte = 0;
    ssize_t got = read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    return got <= 0 ? 0 : byte;
  }
}

// Waits for an end to be handled, then gives it END_PATIENCE before ending the process as that
// end asked. Only a stop of the watch, which no handled end sees, ends the wait early.
void keep_end_bounded() {
  int signal_number = read_byte(bound_pipe[0]);
  if (signal_number == 0) return;
  auto give_up = std::chrono::steady_clock::now() + END_PATIENCE;
  for (;;) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd stop{bound_pipe[0], POLLIN, 0};
    // Anything arriving now is the stop, which cannot come while an end is handled.
    if (poll(&stop, 1, static_cast<int>(left.count())) > 0) return;
  }
  static const char note[] =
      "\nerror: ending the test process took more than 10 s; it ends now, its reports perhaps "
      "incomplete\n";
  static_assert(END_PATIENCE == std::chrono::seconds(10), "the note tells the time");
  ssize_t ignored = write(STDERR_FILENO, note, sizeof note - 1);
  (void)ignored;
  if (is_request(signal_number)) end_by_signal(signal_number);
  end_crashed(signal_number);
}

void watch() {
  on_watcher = true;
  for (;;) {
    int signal_number = read_byte(wake_pipe[0]);
    if (signal_number == 0) return;
    if (bounder != nullptr) write_byte(bound_pipe[1], static_cast<unsigned char>(signal_number));
    end_handler(
        {termination_text(static_cast<std::uint32_t>(signal_number)), is_request(signal_number)});
    // A request ends the process as it asked: killed by its signal.
    if (is_request(signal_number)) end_by_signal(signal_number);
    end_crashed(signal_number);
  }
}

}  // namespace

void start_crash_watch(AbnormalEndHandler handler, int crash_status) {
  if (pipe(wake_pipe) != 0) return;  // unwatched: the run goes on as it would without
  end_handler = handler;
  crash_exit_status = crash_status;
  claimed_signal = 0;
  if (pipe(bound_pipe) == 0) bounder = new std::thread(keep_end_bounded);
  watcher = new std::thread(watch);
  struct sigaction action {};
  action.sa_handler = on_signal;
  // On the thread's alternate stack when it has one (test threads do): a thread whose stack
  // overflowed has no room left for the handler on its own.
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(WATCHED); ++i)
    sigaction(WATCHED[i], &action, &previous_actions[i]);
}

void stop_crash_watch() {
  if (watcher == nullptr) return;
  for (std::size_t i = 0; i < std::size(WATCHED); ++i)
    sigaction(WATCHED[i], &previous_actions[i], nullptr);
  write_byte(0);
  watcher->join();
  delete std::exchange(watcher, nullptr);
  close(wake_pipe[0]);
  close(wake_pipe[1]);
  wake_pipe[0] = wake_pipe[1] = -1;
  if (bounder != nullptr) {
    write_byte(bound_pipe[1], 0);
    bounder->join();
    delete std::exchange(bounder, nullptr);
    close(bound_pipe[0]);
    close(bound_pipe[1]);
    bound_pipe[0] = bound_pipe[1] = -1;
  }
}

bool at_quick_exit_call(void (*hook)()) {
  return std::at_quick_exit(hook) == 0;
}

void end_process_now(int status) {
  _exit(status);
}

}  // namespace runner

// Watching for the ways a process ends abnormally: a crash on any thread (POSIX: SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT; Windows: an unhandled exception or abort()) and a request
// to terminate (POSIX: SIGTERM; Windows: a console's break or close event).
#pragma once

#include <string>

namespace runner {

struct AbnormalEnd {
  // Reads after "was": "terminated by signal 11 (SIGSEGV)".
  std::string description;
  bool termination_request = false;
};

// Runs on a thread where locking and allocating are safe (never inside a signal handler),
// while the thread that crashed waits. When it returns the process ends: with the watch's
// crash status after a crash, as the request asked after a termination request.
using AbnormalEndHandler = void (*)(const AbnormalEnd& end);

// Starts watching, calling `handler` for the first abnormal end; a crash ends the process with
// `crash_status`. One watch at a time.
void start_crash_watch(AbnormalEndHandler handler, int crash_status);
// Stops watching and puts back what handled those events before.
void stop_crash_watch();
// Ends the process at once with `status`, running no exit handlers and no destructors.
[[noreturn]] void end_process_now(int status);

}  // namespace runner

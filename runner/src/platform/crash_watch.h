// Watching for the ways a process ends abnormally: a crash on any thread (POSIX: SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT; Windows: an unhandled exception or abort()) and a request
// to terminate (POSIX: SIGTERM and SIGINT; Windows: a console's Ctrl-C, break or close event).
#pragma once

#include <string>

namespace runner {

struct AbnormalEnd {
  // Reads after "was": "terminated by signal 11 (SIGSEGV)".
  std::string description;
  bool termination_request = false;
};

// Runs on a thread where locking and allocating are safe (never inside a signal handler, and
// never on a thread whose stack overflowed), while the thread that crashed waits. When it
// returns the process ends: after a crash with the watch's crash status, after a termination
// request as the request asked (POSIX: killed by the same signal, which a shell reports as
// 128 + its number: 130 for SIGINT; Windows: STATUS_CONTROL_C_EXIT).
using AbnormalEndHandler = void (*)(const AbnormalEnd& end);

// The crash status that ends a crashed process as the crash itself would have: killed by the
// signal on POSIX, the exception's code as exit status on Windows.
inline constexpr int END_AS_CRASHED = -1;

// Starts watching, calling `handler` for the first abnormal end; a crash ends the process with
// `crash_status` (or END_AS_CRASHED). One watch at a time. Also keeps the system from opening
// error dialogs or starting a debugger for this process and those it starts (Windows).
void start_crash_watch(AbnormalEndHandler handler, int crash_status);
// Stops watching and puts back what handled those events before.
void stop_crash_watch();
// Registers `hook` to run when quick_exit() is called. False where the C library has no
// quick_exit (MinGW-w64's msvcrt): nothing can call it there.
bool at_quick_exit_call(void (*hook)());
// Ends the process at once with `status`, running no exit handlers and no destructors.
[[noreturn]] void end_process_now(int status);

}  // namespace runner

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdint>

#include "platform/crash_watch.h"
#include "platform/termination_text.h"

namespace runner {
namespace {

AbnormalEndHandler end_handler = nullptr;
int crash_exit_status = 1;
std::atomic<bool> claimed{false};
thread_local bool on_handler = false;
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
void (*previous_abort)(int) = SIG_DFL;
bool watching = false;

// Windows runs these on a thread where locking and allocating are allowed (the crashed one,
// or a new thread for console events), so the handler runs right there.
[[noreturn]] void handle(const AbnormalEnd& end, UINT status) {
  if (on_handler || claimed.exchange(true)) {
    // The report itself crashed, or another thread reports already: that one ends the process
    // (a crashed thread must not go on); this one does if it never does.
    if (!on_handler) Sleep(15'000);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(crash_exit_status));
  }
  on_handler = true;
  end_handler(end);
  TerminateProcess(GetCurrentProcess(), status);
  ExitProcess(status);
}

LONG WINAPI on_exception(EXCEPTION_POINTERS* info) {
  handle(
      {termination_text(static_cast<std::uint32_t>(info->ExceptionRecord->ExceptionCode)), false},
      static_cast<UINT>(crash_exit_status));
}

void on_abort(int) {
  handle({"terminated by abort()", false}, static_cast<UINT>(crash_exit_status));
}

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  // CONTROL_C_EXIT: the status a console's break gives a process that does not handle it.
  handle({event == CTRL_BREAK_EVENT ? "terminated by a console break event"
                                    : "terminated by the console's closing",
          true},
         static_cast<UINT>(CONTROL_C_EXIT));
}

}  // namespace

void start_crash_watch(AbnormalEndHandler handler, int crash_status) {
  end_handler = handler;
  crash_exit_status = crash_status;
  claimed = false;
  previous_filter = SetUnhandledExceptionFilter(on_exception);
  previous_abort = std::signal(SIGABRT, on_abort);
  SetConsoleCtrlHandler(on_console_event, TRUE);
  watching = true;
}

void stop_crash_watch() {
  if (!watching) return;
  watching = false;
  SetConsoleCtrlHandler(on_console_event, FALSE);
  std::signal(SIGABRT, previous_abort);
  SetUnhandledExceptionFilter(previous_filter);
}

void end_process_now(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace runner

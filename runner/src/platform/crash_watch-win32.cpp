#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>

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

// The status a crash ends the process with: the watch's, or the crash's own.
UINT crash_status(UINT own) {
  return crash_exit_status == END_AS_CRASHED ? own : static_cast<UINT>(crash_exit_status);
}

LONG WINAPI on_exception(EXCEPTION_POINTERS* info) {
  DWORD code = info->ExceptionRecord->ExceptionCode;
  handle({termination_text(static_cast<std::uint32_t>(code)), false},
         crash_status(static_cast<UINT>(code)));
}

// A stack overflow: what is left of the thread's stack is too little for the search of a
// handler, let alone for writing the reports (Wine ends such a thread silently instead of
// calling the unhandled-exception filter). A handler called first of all hands the crash to
// the watcher thread, started beforehand, and waits there for the process to end.
HANDLE overflow_event = nullptr;
HANDLE overflow_watcher = nullptr;
void* vectored_handler = nullptr;
std::atomic<bool> overflowed{false};

LONG WINAPI on_first_chance(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  overflowed = true;
  SetEvent(overflow_event);
  WaitForSingleObject(GetCurrentProcess(), INFINITE);
  return EXCEPTION_CONTINUE_SEARCH;
}

DWORD WINAPI watch_for_overflow(void*) {
  WaitForSingleObject(overflow_event, INFINITE);
  if (!overflowed) return 0;  // stopped
  handle({termination_text(static_cast<std::uint32_t>(EXCEPTION_STACK_OVERFLOW)), false},
         crash_status(static_cast<UINT>(EXCEPTION_STACK_OVERFLOW)));
}

void on_abort(int) {
  // A child ends as the current C runtime's abort() ends a process, by a fail-fast exception
  // status (the older runtime this program may use exits with 3, which reads as an ordinary
  // exit): the parent must see a crash.
  handle({"terminated by abort()", false}, crash_status(0xC0000409));
}

// Crashes of this process and of those it starts end them at once: no error dialog waits for a
// click, and no report service or debugger is asked first.
void keep_dialogs_and_debuggers_away() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  using SetWerFlags = HRESULT(WINAPI*)(DWORD);
  constexpr DWORD WER_FAULT_REPORTING_NO_UI = 0x20;
  static const auto set_wer_flags = reinterpret_cast<SetWerFlags>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "WerSetFlags")));
  if (set_wer_flags != nullptr) set_wer_flags(WER_FAULT_REPORTING_NO_UI);
}

const char* console_event_text(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return "terminated by Ctrl-C";
    case CTRL_BREAK_EVENT:
      return "terminated by a console break event";
    case CTRL_CLOSE_EVENT:
      return "terminated by the console's closing";
    default:
      return nullptr;
  }
}

BOOL WINAPI on_console_event(DWORD event) {
  const char* text = console_event_text(event);
  if (text == nullptr) return FALSE;
  // CONTROL_C_EXIT: the status Ctrl-C or a break gives a process that does not handle it.
  handle({text, true}, static_cast<UINT>(CONTROL_C_EXIT));
}

}  // namespace

void start_crash_watch(AbnormalEndHandler handler, int crash_status) {
  end_handler = handler;
  crash_exit_status = crash_status;
  claimed = false;
  keep_dialogs_and_debuggers_away();
  previous_filter = SetUnhandledExceptionFilter(on_exception);
  previous_abort = std::signal(SIGABRT, on_abort);
  SetConsoleCtrlHandler(on_console_event, TRUE);
  overflowed = false;
  overflow_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (overflow_event != nullptr) {
    overflow_watcher = CreateThread(nullptr, 0, watch_for_overflow, nullptr, 0, nullptr);
    if (overflow_watcher != nullptr)
      vectored_handler = AddVectoredExceptionHandler(1, on_first_chance);
  }
  watching = true;
}

void stop_crash_watch() {
  if (!watching) return;
  watching = false;
  SetConsoleCtrlHandler(on_console_event, FALSE);
  std::signal(SIGABRT, previous_abort);
  SetUnhandledExceptionFilter(previous_filter);
  if (vectored_handler != nullptr) RemoveVectoredExceptionHandler(vectored_handler);
  vectored_handler = nullptr;
  if (overflow_watcher != nullptr) {
    SetEvent(overflow_event);  // not overflowed: the watcher stops
    WaitForSingleObject(overflow_watcher, INFINITE);
    CloseHandle(overflow_watcher);
    overflow_watcher = nullptr;
  }
  if (overflow_event != nullptr) CloseHandle(overflow_event);
  overflow_event = nullptr;
}

bool at_quick_exit_call(void (*hook)()) {
#if defined(_UCRT) || defined(_MSC_VER)
  return ::at_quick_exit(hook) == 0;
#else
  (void)hook;  // msvcrt has no quick_exit
  return false;
#endif
}

void end_process_now(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace runner

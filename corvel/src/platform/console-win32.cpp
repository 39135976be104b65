#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <system_error>

#include "base/console_text.h"
#include "platform/termination_event-win32.h"

namespace corvel {
namespace {

std::atomic<bool> termination_flag{false};

HANDLE standard(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

// Runs on a thread the system starts for the event. Interrupt and break only set the flag. For a
// closing console, logoff and shutdown the system ends the process as soon as this returns, so it
// waits instead: the process ends when the poll has finished (or when the system's grace period
// is over).
BOOL WINAPI on_console_event(DWORD event) {
  termination_flag = true;
  ::SetEvent(termination_event());
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    ::Sleep(INFINITE);
  }
  return TRUE;
}

// A console shows bytes in its own code page, so text for a person at a console goes as UTF-16.
// Each call writes a whole output: a sequence cut at its end shows as U+FFFD.
bool write_console(base::ConsoleWriter& console, std::string_view bytes) {
  return !console.write(bytes) && !console.finish();
}

}  // namespace

void* termination_event() {
  static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

void prepare_console() {
  // Without binary mode the C runtime turns "\n" into "\r\n" on output (status lines on standard
  // error included) and drops "\r" and stops at Ctrl-Z on input.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool stdin_is_terminal() {
  // _isatty() also holds for the NUL device; only a console has a console mode.
  DWORD mode = 0;
  return ::GetConsoleMode(standard(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<std::string> read_stdin(std::size_t limit) {
  const HANDLE input = standard(STD_INPUT_HANDLE);
  std::string content;
  if (input == INVALID_HANDLE_VALUE) return content;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(input, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD code = ::GetLastError();
      // The writer closed its end of the pipe: that is the end of the input.
      if (code == ERROR_BROKEN_PIPE || code == ERROR_INVALID_HANDLE) return content;
      throw std::system_error(static_cast<int>(code), std::system_category(),
                              "cannot read standard input");
    }
    if (got == 0) return content;
    if (content.size() + got > limit) return std::nullopt;
    content.append(buffer, got);
  }
}

bool write_stdout(std::string_view bytes) {
  const HANDLE output = standard(STD_OUTPUT_HANDLE);
  if (output == INVALID_HANDLE_VALUE) return false;
  base::ConsoleWriter console(base::StandardStream::output);
  if (console.is_console()) return write_console(console, bytes);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!::WriteFile(output, bytes.data() + done, chunk, &written, nullptr)) return false;
    done += written;
  }
  return true;
}

namespace {

// One WriteFile on a thread of its own, so that the caller can stop waiting for it.
struct PendingWrite {
  HANDLE output;
  const char* data;
  DWORD size;
  DWORD written = 0;
  BOOL ok = FALSE;
};

unsigned __stdcall write_on_thread(void* argument) {
  auto* write = static_cast<PendingWrite*>(argument);
  write->ok = ::WriteFile(write->output, write->data, write->size, &write->written, nullptr);
  return 0;
}

}  // namespace

WriteResult write_stdout_unless(std::string_view bytes, const std::function<bool()>& give_up) {
  const HANDLE output = standard(STD_OUTPUT_HANDLE);
  if (output == INVALID_HANDLE_VALUE) return WriteResult::failed;
  base::ConsoleWriter console(base::StandardStream::output);
  if (console.is_console()) {
    return write_console(console, bytes) ? WriteResult::written : WriteResult::failed;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    PendingWrite write{output, bytes.data() + done,
                       static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20))};
    const auto thread =
        reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, write_on_thread, &write, 0, nullptr));
    if (thread == nullptr) return WriteResult::failed;
    bool giving_up = false;
    while (::WaitForSingleObject(thread, 500) == WAIT_TIMEOUT) {
      if (!giving_up && !give_up()) continue;
      // The write may not have begun yet when the first cancel comes: cancel until it ends.
      giving_up = true;
      ::CancelSynchronousIo(thread);
    }
    ::CloseHandle(thread);
    done += write.written;
    if (giving_up && done < bytes.size()) return WriteResult::given_up;
    if (!write.ok) return WriteResult::failed;
  }
  return WriteResult::written;
}

void watch_termination_requests() {
  termination_event();  // made now, before a request can arrive on another thread
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool termination_requested() {
  return termination_flag;
}

}  // namespace corvel

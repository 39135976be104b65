/*
 * Answers the runner's questions about threads, processors, arguments and the terminal through the
 * Windows API, and starts threads with a chosen stack reservation. Text crosses between UTF-8 and
 * the wide calls at this boundary. A started thread runs a ThreadTask that stays the caller's, and
 * the OsThread returned holds the handle until join() or detach() closes it.
 */
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/os_error.h"
#include "base/wide_text.h"
#include "platform/platform.h"
#include "report/stdout_writer.h"
#include "runner/runner.h"
#include "term/pty_pipe_name.h"

namespace runner {

std::uint64_t current_os_thread_id() {
  return GetCurrentThreadId();
}

void set_os_thread_name(const char* name) {
  // SetThreadDescription exists from Windows 10 1607 on; older systems keep unnamed threads.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  // Looked up once, on the first call; the result, nullptr included, is kept for later calls.
  static const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description == nullptr) return;
  set_description(GetCurrentThread(), base::wide_from_utf8(name).c_str());
}

std::size_t available_processors() {
  DWORD_PTR process_mask = 0, system_mask = 0;
  // The mask covers one processor group and is zero for a process with threads in several; the
  // count over all groups then stands in.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) &&
      process_mask != 0) {
    std::size_t count = 0;
    // Each step clears the lowest set bit, so the loop runs once per processor: 1011 becomes 1010,
    // 1000, then 0, giving 3.
    for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
    return count;
  }
  DWORD active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return active > 0 ? active : 1;
}

namespace {

bool is_msys_or_cygwin_pty(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_PIPE) return false;
  constexpr DWORD kBufferSize = sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(WCHAR);
  alignas(FILE_NAME_INFO) char buffer[kBufferSize] = {};
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer);
  // Also fails when the name does not fit the buffer; such a pipe counts as no terminal.
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, info, kBufferSize - sizeof(WCHAR))) {
    return false;
  }
  // FileNameLength is in bytes, and the name need not end in a null, so the view gets its length
  // in characters.
  return is_pty_pipe_name(std::wstring_view(info->FileName, info->FileNameLength / sizeof(WCHAR)));
}

}  // namespace

void use_binary_output() {
  // Flushed first, so that text already buffered goes out under the mode it was written in.
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::FILE* open_for_writing(const std::string& path) {
  return _wfopen(base::wide_from_utf8(path).c_str(), L"wb");
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  // Split again from the wide command line, because argv is in the process's code page and may
  // have lost characters.
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  // Without the wide command line, the narrow words are the best there is.
  if (words == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(base::utf8_from_wide(words[i]));
  // The words and their array are one block, freed once and only after all are converted.
  LocalFree(words);
  return args;
}

bool stdout_is_terminal() {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console, so a redirected file or ordinary pipe fails both
  // tests.
  return GetConsoleMode(handle, &mode) != 0 || is_msys_or_cygwin_pty(handle);
}

namespace {

// The task is borrowed, not freed here: it must live until run() returns.
unsigned __stdcall thread_main(void* task) {
  static_cast<ThreadTask*>(task)->run();
  return 0;
}

}  // namespace

void OsThread::join() {
  if (!started_) return;
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
  // The handle is closed by now, so a later join() or detach() must not use it again.
  started_ = false;
}

// The thread runs on after its handle closes.
void OsThread::detach() {
  if (started_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  started_ = false;
}

OsThread start_os_thread(ThreadTask& task, std::size_t stack_size, SpawnError& error,
                         std::string& error_text) {
  // The stack size is a reservation, not a commitment, so large values cost address space only.
  uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_size), thread_main, &task,
                                    STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  // _beginthreadex reports failure as 0 with the reason in errno, which is saved before other
  // calls can change it.
  if (handle == 0) {
    int code = errno;
    error = code == EAGAIN ? SpawnError::would_block : SpawnError::other;
    error_text = base::errno_display(code);
    return OsThread();
  }
  error = SpawnError::none;
  return OsThread(handle);
}

}  // namespace runner

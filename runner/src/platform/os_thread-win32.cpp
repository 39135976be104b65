#include <process.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "base/os_error.h"
#include "base/wide_text.h"
#include "platform/os_thread.h"

namespace runner {

std::uint64_t current_os_thread_id() {
  return GetCurrentThreadId();
}

void set_os_thread_name(const char* name) {
  // SetThreadDescription exists from Windows 10 1607 on; older systems keep unnamed threads.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description == nullptr) return;
  set_description(GetCurrentThread(), base::wide_from_utf8(name).c_str());
}

std::optional<std::string> current_os_thread_name() {
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  static const auto get_description = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (get_description == nullptr) return std::nullopt;
  PWSTR description = nullptr;
  if (FAILED(get_description(GetCurrentThread(), &description))) return std::nullopt;
  std::string name = base::utf8_from_wide(description);
  LocalFree(description);
  return name;
}

namespace {

// Kept back from the thread's stack for the crash handler, which after an overflow runs on
// what is left.
constexpr ULONG GUARANTEED_STACK_BYTES = 64 * 1024;

unsigned __stdcall thread_main(void* task) {
  ULONG guarantee = GUARANTEED_STACK_BYTES;
  SetThreadStackGuarantee(&guarantee);
  static_cast<ThreadTask*>(task)->run();
  return 0;
}

}  // namespace

void OsThread::join() {
  if (!started_) return;
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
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
  stack_size += GUARANTEED_STACK_BYTES;
  uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_size), thread_main, &task,
                                    STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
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

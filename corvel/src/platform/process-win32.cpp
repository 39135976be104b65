#include "platform/process.h"

// windows.h first: tlhelp32.h builds on its types.
#include <windows.h>

#include <tlhelp32.h>

namespace corvel {

Pid current_pid() {
  return static_cast<Pid>(::GetCurrentProcessId());
}

Pid parent_pid() {
  const DWORD self = ::GetCurrentProcessId();
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  Pid parent = 0;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) {
      parent = static_cast<Pid>(entry.th32ParentProcessID);
      break;
    }
  }
  ::CloseHandle(snapshot);
  return parent;
}

bool process_alive(Pid pid) {
  if (pid <= 0 || pid > static_cast<Pid>(MAXDWORD)) return false;
  const HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    // No such process gives "invalid parameter"; anything else (access denied) means it exists.
    return ::GetLastError() != ERROR_INVALID_PARAMETER;
  }
  // A process that has ended can still be opened while handles to it remain, so ask whether it
  // is still running. (A process that really exited with 259, STILL_ACTIVE, counts as alive.)
  DWORD exit_code = 0;
  const bool alive = !::GetExitCodeProcess(process, &exit_code) || exit_code == STILL_ACTIVE;
  ::CloseHandle(process);
  return alive;
}

}  // namespace corvel

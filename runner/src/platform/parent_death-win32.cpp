#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/parent_death.h"

namespace runner {

std::string own_process_number() {
  return std::to_string(GetCurrentProcessId());
}

void end_with_parent() {
  // The parent's job ends this process with it; the variable must not reach this process's own
  // children, which would take this process's parent for theirs.
  SetEnvironmentVariableW(L"TESTRUN_PARENT_PROCESS", nullptr);
  _wputenv(L"TESTRUN_PARENT_PROCESS=");
}

}  // namespace runner

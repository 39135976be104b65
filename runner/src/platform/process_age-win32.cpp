#include <windows.h>

#include "platform/process_age.h"

namespace runner {

namespace {

// FILETIME counts 100 ns intervals.
std::chrono::nanoseconds filetime_ns(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(value.QuadPart) * 100);
}

}  // namespace

std::chrono::nanoseconds process_age() {
  FILETIME created, exited, kernel, user, now;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return {};
  // The creation time is on the system clock; a clock set back since reads as no age.
  GetSystemTimeAsFileTime(&now);
  std::chrono::nanoseconds age = filetime_ns(now) - filetime_ns(created);
  return age.count() > 0 ? age : std::chrono::nanoseconds{};
}

}  // namespace runner

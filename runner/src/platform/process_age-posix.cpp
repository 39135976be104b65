#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/process_age.h"

namespace runner {

// Linux gives the start as clock ticks since boot in /proc/self/stat (the 22nd field), on the
// clock CLOCK_BOOTTIME reads; where either is missing the age is unknown.
std::chrono::nanoseconds process_age() {
  std::ifstream file("/proc/self/stat");
  std::string stat;
  if (!std::getline(file, stat)) return {};
  // The second field is the program's name in parentheses, which may hold spaces and
  // parentheses itself: the fields after it start after the last ')'.
  std::string::size_type name_end = stat.rfind(')');
  if (name_end == std::string::npos) return {};
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  // Fields 3 to 21, then the start time.
  for (int skipped = 0; skipped < 19; ++skipped) fields >> field;
  unsigned long long start_ticks = 0;
  long ticks_per_second = sysconf(_SC_CLK_TCK);
  timespec now{};
  if (!(fields >> start_ticks) || ticks_per_second <= 0 ||
      clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
    return {};
  }
  auto since_boot = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  auto start = std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(
      start_ticks * 1'000'000'000ULL / static_cast<unsigned long long>(ticks_per_second)));
  if (start > since_boot) return {};
  return since_boot - start;
}

}  // namespace runner

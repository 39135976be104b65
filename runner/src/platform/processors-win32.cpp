/*
 * Counts the set bits of the process's affinity mask, or the active processors of all groups when
 * the mask is zero or cannot be read.
 */
#include <windows.h>

#include "platform/processors.h"

namespace runner {

std::size_t available_processors() {
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) &&
      process_mask != 0) {
    std::size_t count = 0;
    for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
    return count;
  }
  DWORD active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return active > 0 ? active : 1;
}

}  // namespace runner

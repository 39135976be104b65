/*
 * Counts the processors this process's affinity allows, falling back to those online, and to 1
 * when neither is known.
 */
#include <sched.h>
#include <unistd.h>

#include "platform/processors.h"

namespace runner {

std::size_t available_processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}

}  // namespace runner

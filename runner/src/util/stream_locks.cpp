/*
 * Creates each stream's mutex on first use and deliberately never frees it.
 */
#include "util/stream_locks.h"

namespace runner {

std::mutex& stdout_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::mutex& stderr_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

}  // namespace runner

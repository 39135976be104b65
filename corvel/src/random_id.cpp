#include "random_id.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace corvel {

std::string random_hex_id() {
  // One engine per thread: the engine's state is not safe to share between threads that make
  // ids at once (two claims of one process).
  thread_local std::mt19937_64 engine{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^
                                      std::random_device{}()};
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(engine()));
  return text;
}

}  // namespace corvel

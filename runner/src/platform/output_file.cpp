/*
 * Builds the names under which new files are first created, from the system's random source.
 */
#include <cstdint>
#include <random>

#include "platform/output_file.h"

namespace runner {

std::string unpredictable_temporary_name(const std::string& path) {
  static constexpr char hex[] = "0123456789abcdef";
  std::random_device source;
  std::string name = path + ".partial-";
  for (int i = 0; i < 4; ++i) {
    std::uint32_t bits = source();
    // Uses the low 16 bits of each draw, lowest digit first: 0x12AB adds "ba21".
    for (int j = 0; j < 4; ++j, bits >>= 4) name += hex[bits & 0xF];
  }
  return name;
}

}  // namespace runner

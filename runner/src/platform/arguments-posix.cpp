/*
 * Copies argv's words byte for byte, program name included, without conversion.
 */
#include <string>
#include <vector>

#include "runner/runner.h"

namespace runner {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace runner

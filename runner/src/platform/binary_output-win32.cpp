/*
 * Flushes both streams before switching their descriptors, so text already buffered keeps the old
 * translation.
 */
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/binary_output.h"

namespace runner {

void use_binary_output() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace runner

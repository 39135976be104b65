/*
 * Writes the broken rule to stderr, then aborts without unwinding.
 */
#include <cstdio>
#include <cstdlib>

#include "contract.h"

namespace contract {

void stop(const char* rule) {
  std::fprintf(stderr, "contract broken: %s\n", rule);
  std::abort();
}

}  // namespace contract

// What the example libraries do when a caller breaks their contract: stop the program on the
// spot, as a failed assertion does, rather than go on with a value that means nothing.
#pragma once

namespace contract {

// Names the broken rule on standard error and ends the process as a crash (abort()).
[[noreturn]] void stop(const char* rule);

// Stops the program unless `holds`.
inline void expect(bool holds, const char* rule) {
  if (!holds) stop(rule);
}

}  // namespace contract

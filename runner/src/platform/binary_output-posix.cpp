#include "platform/binary_output.h"

namespace runner {

// POSIX systems write bytes as given already.
void use_binary_output() {}

}  // namespace runner

// Byte-exact standard output and standard error.
#pragma once

namespace runner {

// Makes standard output and standard error write bytes as given (no line-end translation), so
// every format's output is the same on every platform.
void use_binary_output();

}  // namespace runner

// The opaque call of black_box for compilers without GCC-style inline assembly.
#include "runner/black_box.h"

namespace runner::detail {

void opaque_use(const volatile void* address) noexcept {
  // Out of line in the library, so the compiler cannot see that nothing happens here.
  static_cast<void>(address);
}

}  // namespace runner::detail

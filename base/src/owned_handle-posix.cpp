/*
 * Closes a descriptor; negative values, which name none, are skipped.
 */
#include <unistd.h>

#include "base/owned_handle.h"

namespace base {

void close_native_handle(NativeHandle handle) noexcept {
  if (handle >= 0) ::close(static_cast<int>(handle));
}

}  // namespace base

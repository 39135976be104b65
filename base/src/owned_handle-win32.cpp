#include <windows.h>

#include "base/owned_handle.h"

namespace base {

// Some calls report failure with a null handle rather than INVALID_HANDLE_VALUE; neither is
// closed.
void close_native_handle(NativeHandle handle) noexcept {
  if (handle != NO_HANDLE && handle != 0) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace base

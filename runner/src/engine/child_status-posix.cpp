/*
 * Counts a child's end as a crash only when its status holds no exit code.
 */
#include "engine/child_status.h"
#include "platform/termination_text.h"

namespace runner {

std::optional<std::string> crash_text(const subprocess::ExitStatus& status) {
  // Even a failing code, such as 101, is no crash.
  if (status.code) return std::nullopt;
  return termination_text(static_cast<std::uint32_t>(status.signal));
}

bool child_in_own_group() {
  return true;
}

}  // namespace runner

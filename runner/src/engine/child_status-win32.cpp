#include <cstdint>

#include "engine/child_status.h"
#include "platform/termination_text.h"

namespace runner {

std::optional<std::string> crash_text(const subprocess::ExitStatus& status) {
  if (!status.code) return std::nullopt;
  auto code = static_cast<std::uint32_t>(*status.code);
  // An exception's status has the error severity in its top two bits (a breakpoint's, the
  // warning severity); nothing exits with such a value on purpose.
  constexpr std::uint32_t BREAKPOINT = 0x80000003;
  if ((code & 0xC0000000) != 0xC0000000 && code != BREAKPOINT) return std::nullopt;
  return termination_text(code);
}

bool child_in_own_group() {
  return true;
}

}  // namespace runner

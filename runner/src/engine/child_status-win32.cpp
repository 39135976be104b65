#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/child_status.h"

namespace runner {
namespace {

const char* known_exception_name(std::uint32_t code) {
  switch (code) {
    case 0xC0000005:
      return "access violation";
    case 0xC00000FD:
      return "stack overflow";
    case 0xC0000094:
      return "integer division by zero";
    case 0xC0000095:
      return "integer overflow";
    case 0xC000008E:
      return "floating-point division by zero";
    case 0xC000001D:
      return "illegal instruction";
    case 0xC0000096:
      return "privileged instruction";
    case 0xC0000409:
      return "fast fail";  // __fastfail, and abort() of some C runtimes
    case 0xC0000374:
      return "heap corruption";
    case 0xC0000420:
      return "assertion failure";
    case 0xC000013A:
      return "control-C exit";
    case 0x80000003:
      return "breakpoint";
    default:
      return nullptr;
  }
}

}  // namespace

std::optional<std::string> crash_text(const subprocess::ExitStatus& status) {
  if (!status.code) return std::nullopt;
  auto code = static_cast<std::uint32_t>(*status.code);
  const char* name = known_exception_name(code);
  // An exception's status has the error severity in its top two bits; nothing exits with such
  // a value on purpose.
  if (name == nullptr && (code & 0xC0000000) != 0xC0000000) return std::nullopt;
  char hex[11];
  std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(code));
  std::string text = "terminated by exception " + std::string(hex);
  if (name != nullptr) text += " (" + std::string(name) + ")";
  return text;
}

bool child_in_own_group() {
  return true;
}

}  // namespace runner

/*
 * Builds the sentence for a process ended by an exception code: the code in hexadecimal, then a
 * description in parentheses if the switch has one.
 */
#include <cstdio>

#include "platform/termination_text.h"

namespace runner {
namespace {

// Returns a literal, or nullptr for a code not listed, which termination_text must check before
// making a string of it.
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
      return "abort or fast fail";  // __fastfail, and abort() of the current C runtime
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

std::string termination_text(std::uint32_t code) {
  // Holds "0x", eight digits and the closing zero, 11 characters in all; %08x pads, so 5 gives
  // "0x00000005".
  char hex[11];
  std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(code));
  std::string text = "terminated by exception " + std::string(hex);
  if (const char* name = known_exception_name(code)) text += " (" + std::string(name) + ")";
  return text;
}

}  // namespace runner

/*
 * Builds the sentence for a process ended by a signal: the number first, then the signal's name in
 * parentheses if the switch knows it.
 */
#include <csignal>

#include "platform/termination_text.h"

namespace runner {
namespace {

// Matches the platform's own constants, because some signals, SIGBUS among them, have different
// numbers on different systems. The result is a literal, so nobody frees it.
const char* known_signal_name(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGSYS:
      return "SIGSYS";
    case SIGKILL:
      return "SIGKILL";
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGHUP:
      return "SIGHUP";
    case SIGPIPE:
      return "SIGPIPE";
    case SIGALRM:
      return "SIGALRM";
    case SIGUSR1:
      return "SIGUSR1";
    case SIGUSR2:
      return "SIGUSR2";
    case SIGXCPU:
      return "SIGXCPU";
    case SIGXFSZ:
      return "SIGXFSZ";
    default:
      return nullptr;
  }
}

}  // namespace

std::string termination_text(std::uint32_t code) {
  int signal = static_cast<int>(code);
  std::string text = "terminated by signal " + std::to_string(signal);
  // A null name leaves the number alone, as in "terminated by signal 40".
  if (const char* name = known_signal_name(signal)) text += " (" + std::string(name) + ")";
  return text;
}

}  // namespace runner

#include <csignal>
#include <string>

#include "engine/child_status.h"

namespace runner {
namespace {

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

std::optional<std::string> crash_text(const subprocess::ExitStatus& status) {
  if (status.code) return std::nullopt;
  std::string text = "terminated by signal " + std::to_string(status.signal);
  if (const char* name = known_signal_name(status.signal)) text += " (" + std::string(name) + ")";
  return text;
}

bool child_in_own_group() {
  return false;
}

}  // namespace runner

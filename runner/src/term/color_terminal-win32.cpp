// On Windows colour comes from a terminal description only when the environment points at one
// (TERMINFO, TERMINFO_DIRS, ~/.terminfo) or mintty runs the program, since the system has no
// terminal database; otherwise from the console's text attributes, which a pipe or a file in
// place of the console does not have.
#include <windows.h>

#include "platform/env.h"
#include "term/color_terminal.h"
#include "term/console_terminal.h"
#include "term/database_terminal.h"
#include "term/terminfo_lookup.h"
#include "util/stdout_writer.h"

namespace runner {
namespace {

class StdoutConsole : public Console {
 public:
  StdoutConsole() : handle_(GetStdHandle(STD_OUTPUT_HANDLE)) {}

  std::optional<std::uint16_t> text_attributes() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE ||
        !GetConsoleScreenBufferInfo(handle_, &info))
      return std::nullopt;
    return info.wAttributes;
  }

  // A failure is ignored: colour is a nicety, never a reason to stop.
  void set_text_attributes(std::uint16_t attributes) override {
    SetConsoleTextAttribute(handle_, attributes);
  }

  void write(std::string_view bytes) override { stdout_write(bytes); }
  void flush() override { stdout_flush(); }

 private:
  HANDLE handle_;
};

}  // namespace

TerminfoConventions platform_terminfo_conventions() {
  return windows_terminfo_conventions();
}

std::unique_ptr<ColorTerminal> open_color_terminal() {
  TerminalEnvironment env{env_text("TERM"),          env_text("TERMINFO"),
                          env_text("TERMINFO_DIRS"), env_text("USERPROFILE"),
                          env_text("MSYSCON"),       platform_terminfo_conventions()};
  if (std::optional<TermInfo> info = terminal_description(env))
    return std::make_unique<DatabaseTerminal>(std::move(*info));
  return open_console_terminal(std::make_unique<StdoutConsole>());
}

}  // namespace runner

// On Windows colour comes from the terminal database when TERM names a description (or from
// the built-in mintty one), else from the console's text attributes.
#include <windows.h>

#include "color_terminal.h"
#include "env.h"
#include "stdout_writer.h"
#include "terminal_database.h"
#include "terminfo_lookup.h"

namespace runner {
namespace {

// Console attribute bits of the standard colours 0 to 7; 8 to 15 add the intensity bit.
constexpr WORD COLOR_BITS[8] = {0x0, 0x4, 0x2, 0x6, 0x1, 0x5, 0x3, 0x7};
constexpr WORD INTENSITY = 0x8;
constexpr WORD WHITE_BITS = 0x7;
constexpr WORD BLACK_BITS = 0x0;

class WindowsConsoleTerminal : public ColorTerminal {
 public:
  WindowsConsoleTerminal() : console_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console_ != nullptr && console_ != INVALID_HANDLE_VALUE &&
        GetConsoleScreenBufferInfo(console_, &info)) {
      foreground_ = info.wAttributes & 0xF;
      background_ = (info.wAttributes >> 4) & 0xF;
    }
  }

  void write(std::string_view bytes) override { stdout_write(bytes); }
  void flush() override { stdout_flush(); }

  bool set_color(int color) override {
    if (color < 0 || color > 15) return false;
    WORD bits = COLOR_BITS[color & 7] | (color >= 8 ? INTENSITY : 0);
    // What is already written must come out in the colour it was written in.
    stdout_flush();
    apply(bits);
    return true;
  }

  void reset_color() override {
    stdout_flush();
    apply(foreground_);
  }

 private:
  // Console call failures are ignored: colour is a nicety, never a reason to stop.
  void apply(WORD foreground) {
    SetConsoleTextAttribute(console_, static_cast<WORD>(foreground | (background_ << 4)));
  }

  HANDLE console_;
  WORD foreground_ = WHITE_BITS;
  WORD background_ = BLACK_BITS;
};

}  // namespace

std::unique_ptr<ColorTerminal> open_color_terminal() {
  TerminalEnvironment env{env_text("TERM"), env_text("TERMINFO"), env_text("TERMINFO_DIRS"),
                          env_text("USERPROFILE"), env_text("MSYSCON")};
  if (std::optional<TermInfo> info = terminal_description(env))
    return std::make_unique<DatabaseTerminal>(std::move(*info));
  return std::make_unique<WindowsConsoleTerminal>();
}

}  // namespace runner

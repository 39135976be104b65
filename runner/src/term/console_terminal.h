// Colour on a Windows console, where colours are text attributes of the screen buffer rather
// than bytes in the output. The table from colours to attributes is plain logic; the console
// calls go through `Console` so that tests can record them on any platform.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "runner/report.h"
#include "term/color_terminal.h"

namespace runner {

// The calls the console terminal makes on standard output.
class Console {
 public:
  virtual ~Console() = default;
  // The screen buffer's current text attributes; nullopt when output is not a console.
  virtual std::optional<std::uint16_t> text_attributes() = 0;
  // Sets the attributes of what is written from now on.
  virtual void set_text_attributes(std::uint16_t attributes) = 0;
  // Writes to and flushes standard output; throw OutputError on failure.
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;
};

// The console foreground bits (blue 1, green 2, red 4, intensity 8) of terminal colour
// `color`; nullopt outside 0 to 15.
std::optional<std::uint16_t> console_foreground(int color);

// A terminal on `console`, restoring the attributes it finds there; nullptr when the console
// has none to read, as a pipe or a file in place of a console has not.
std::unique_ptr<ColorTerminal> open_console_terminal(std::unique_ptr<Console> console);

}  // namespace runner

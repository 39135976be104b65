// A writer on standard output that can colour what it writes.
#pragma once

#include <memory>
#include <string_view>
#include "runner/report.h"

namespace runner {

// Standard terminal colour numbers the reports use.
enum class Color : int { red = 1, green = 2, yellow = 3, cyan = 6 };

class ColorTerminal {
 public:
  virtual ~ColorTerminal() = default;
  // Writes and flushes standard output; throw OutputError on failure.
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;
  // Switches the foreground colour; false when the terminal cannot show `color`.
  virtual bool set_color(int color) = 0;
  virtual void reset_color() = 0;
};

// The terminal description for standard output: the terminal database entry named by TERM,
// the built-in mintty description, or the Windows console. nullptr when there is none (on
// Windows also when standard output is neither a console nor described by the environment).
std::unique_ptr<ColorTerminal> open_color_terminal();

}  // namespace runner

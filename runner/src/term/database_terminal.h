// Colour through the escape sequences of a terminal description.
#pragma once

#include <span>
#include <string>

#include "runner/report.h"
#include "term/color_terminal.h"
#include "term/terminfo.h"

namespace runner {

class DatabaseTerminal : public ColorTerminal {
 public:
  explicit DatabaseTerminal(TermInfo info);
  void write(std::string_view bytes) override;
  void flush() override;
  // Writes "setaf" for `color` (8 to 15 fall back to 0 to 7 on 8-colour terminals); false,
  // writing nothing, when the terminal has fewer colours. Throws OutputError when the string
  // cannot be expanded or written.
  bool set_color(int color) override;
  // Writes the first of "sgr0", "sgr" and "op" the description has; nothing when none.
  void reset_color() override;

 private:
  void write_capability(const std::string& capability, std::span<const int> params,
                        const char* what);
  TermInfo info_;
  // The colours "setaf" can select: the description's count when it has setaf and setab.
  int color_count_ = 0;
};

}  // namespace runner

// Where a report writes: a ColorTerminal on standard output, or plain standard output.
#pragma once

#include <memory>
#include <string_view>

#include "term/color_terminal.h"

namespace runner {

class ReportOutput {
 public:
  explicit ReportOutput(std::unique_ptr<ColorTerminal> terminal) : terminal_(std::move(terminal)) {}
  // Writes the text, then flushes.
  void write_plain(std::string_view text);
  // Colours the text when `use_color` and the output is a terminal; then flushes.
  void write_colored(std::string_view text, Color color, bool use_color);

 private:
  std::unique_ptr<ColorTerminal> terminal_;
};

}  // namespace runner

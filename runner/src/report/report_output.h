// Where a console report writes, and whether in colour: standard output, through the colour
// terminal when the run's colour setting asks for colour and standard output has one.
#pragma once

#include <memory>
#include <string_view>

#include "report/report_settings.h"
#include "term/color_terminal.h"

namespace runner {

class ReportOutput {
 public:
  // Standard output for a run, in colour as `config` decides: always, never, or (auto) when
  // standard output is a terminal and `output_captured`, the tests' own output being captured.
  // Colour also needs a colour terminal (open_color_terminal()); without one, even "always"
  // writes plain text. Only an output that colours looks a terminal up.
  static ReportOutput for_run(ColorConfig config, bool output_captured);
  // Plain standard output, never coloured.
  static ReportOutput plain();

  // Writes through `terminal`, or plain standard output when it is null; colours only when
  // `use_color` and there is a terminal.
  ReportOutput(std::unique_ptr<ColorTerminal> terminal, bool use_color)
      : terminal_(std::move(terminal)), use_color_(use_color) {}

  // Writes the text, then flushes (unless flushes are held, see hold_flushes).
  void write_plain(std::string_view text);
  // Writes the text in `color` when this output colours, else as write_plain does; then flushes.
  void write_colored(std::string_view text, Color color);

  // Until flush(), plain writes to standard output are not flushed one by one, so that a
  // result line is one write to the file or pipe instead of three. Writes through a colour
  // terminal still flush each time, since a console colours the text already written.
  void hold_flushes() { holding_ = true; }
  // Flushes what was held back and ends holding.
  void flush();

 private:
  std::unique_ptr<ColorTerminal> terminal_;
  bool use_color_;
  bool holding_ = false;
};

}  // namespace runner

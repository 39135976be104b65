/*
 * Sends console text to a colour terminal if there is one, else to standard output. write_colored
 * falls back to write_plain without colour, and holding_ decides there whether standard output is
 * flushed at each write.
 */
#include "report/report_output.h"

#include "platform/terminal_detect.h"
#include "util/stdout_writer.h"

namespace runner {
namespace {

bool wants_color(ColorConfig config, bool output_captured) {
  switch (config) {
    case ColorConfig::always:
      return true;
    case ColorConfig::never:
      return false;
    case ColorConfig::auto_color:
      break;
  }
  return output_captured && stdout_is_terminal();
}

}  // namespace

ReportOutput ReportOutput::for_run(ColorConfig config, bool output_captured) {
  // Decided first, so plain output never opens a terminal.
  if (!wants_color(config, output_captured)) return plain();
  return ReportOutput(open_color_terminal(), true);
}

ReportOutput ReportOutput::plain() {
  return ReportOutput(nullptr, false);
}

void ReportOutput::write_plain(std::string_view text) {
  if (terminal_) {
    terminal_->write(text);
    terminal_->flush();
  } else if (holding_) {
    stdout_write(text);
  } else {
    stdout_write_flushed(text);
  }
}

void ReportOutput::flush() {
  if (!holding_) return;
  // Cleared before flushing, so the hold ends even if stdout_flush throws.
  holding_ = false;
  stdout_flush();
}

void ReportOutput::write_colored(std::string_view text, Color color) {
  if (use_color_ && terminal_) {
    terminal_->set_color(static_cast<int>(color));
    terminal_->write(text);
    terminal_->reset_color();
    terminal_->flush();
  } else {
    write_plain(text);
  }
}

}  // namespace runner

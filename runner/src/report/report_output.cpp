#include "report/report_output.h"

#include "report/stdout_writer.h"

namespace runner {

void ReportOutput::write_plain(std::string_view text) {
  if (terminal_) {
    terminal_->write(text);
    terminal_->flush();
  } else {
    stdout_write(text);
    stdout_flush();
  }
}

void ReportOutput::write_colored(std::string_view text, Color color, bool use_color) {
  if (use_color && terminal_) {
    terminal_->set_color(static_cast<int>(color));
    terminal_->write(text);
    terminal_->reset_color();
    terminal_->flush();
  } else {
    write_plain(text);
  }
}

}  // namespace runner

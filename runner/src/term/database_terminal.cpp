/*
 * Colours standard output by expanding the setaf and reset strings of a TermInfo, stripping their
 * padding marks and writing the result through the same path as the text, so that both stay in
 * order.
 */
#include "term/database_terminal.h"

#include "runner/report.h"
#include "runner/runner.h"
#include "term/terminfo_expand.h"
#include "util/stdout_writer.h"

namespace runner {

DatabaseTerminal::DatabaseTerminal(TermInfo info) : info_(std::move(info)) {
  // Unless both strings exist the count stays 0, so set_color refuses every colour and never
  // dereferences an absent setaf.
  if (info_.string(TERMINFO_SETAF) && info_.string(TERMINFO_SETAB))
    color_count_ = info_.number(TERMINFO_COLORS).value_or(0);
}

void DatabaseTerminal::write(std::string_view bytes) {
  stdout_write(bytes);
}

void DatabaseTerminal::flush() {
  stdout_flush();
}

bool DatabaseTerminal::set_color(int color) {
  // On an 8-colour terminal 9 becomes 1; with 16 or more colours it stays 9.
  if (color >= color_count_ && color >= 8 && color <= 15) color -= 8;
  if (color < 0 || color >= color_count_) return false;
  int params[] = {color};
  write_capability(*info_.string(TERMINFO_SETAF), params, "setaf");
  return true;
}

void DatabaseTerminal::reset_color() {
  for (auto [index, name] : {std::pair{TERMINFO_SGR0, "sgr0"}, std::pair{TERMINFO_SGR, "sgr"},
                             std::pair{TERMINFO_OP, "op"}}) {
    if (const std::string* capability = info_.string(index)) {
      // With no parameters passed, the expansion takes each of them as 0.
      write_capability(*capability, {}, name);
      return;
    }
  }
}

void DatabaseTerminal::write_capability(const std::string& capability, std::span<const int> params,
                                        const char* what) {
  std::string expanded;
  try {
    expanded = strip_padding(expand_terminfo(capability, params));
  } catch (const TerminfoExpandError& error) {
    throw OutputError(std::string("cannot expand the terminal's ") + what +
                      " string: " + error.what());
  }
  write(expanded);
}

}  // namespace runner

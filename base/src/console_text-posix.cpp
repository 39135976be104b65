#include <cerrno>

#include "base/console_text.h"

namespace base {

// A POSIX terminal takes UTF-8 bytes as they are: no stream needs the console's text API.
bool ConsoleWriter::is_console() {
  return false;
}

std::optional<OsError> ConsoleWriter::write_units(std::u16string_view units) {
  if (units.empty()) return std::nullopt;
  return OsError{ENOTTY};
}

}  // namespace base

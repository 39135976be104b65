#include "console_io.h"

#include "platform/console.h"

namespace corvel {

bool ConsoleInput::is_terminal() const {
  return platform::stdin_is_terminal();
}

std::optional<std::string> ConsoleInput::read_all(std::size_t limit) {
  return platform::read_stdin(limit);
}

bool ConsoleOutput::write(std::string_view bytes) {
  return platform::write_stdout(bytes);
}

}  // namespace corvel

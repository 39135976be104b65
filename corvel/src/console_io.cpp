/*
 * Adapts the platform's console functions to the Input and Output interfaces, passing limits,
 * bytes and the give_up callback straight through and keeping no state.
 */
#include "console_io.h"

#include "platform/console.h"

namespace corvel {

bool ConsoleInput::is_terminal() const {
  return stdin_is_terminal();
}

std::optional<std::string> ConsoleInput::read_all(std::size_t limit) {
  return read_stdin(limit);
}

bool ConsoleOutput::write(std::string_view bytes) {
  return write_stdout(bytes);
}

Output::Result ConsoleOutput::write_unless(std::string_view bytes,
                                           const std::function<bool()>& give_up) {
  switch (write_stdout_unless(bytes, give_up)) {
    case WriteResult::written:
      return Result::written;
    case WriteResult::given_up:
      return Result::given_up;
    case WriteResult::failed:
      // Leaves the switch for the shared return below, which gives every path a result.
      break;
  }
  return Result::failed;
}

}  // namespace corvel

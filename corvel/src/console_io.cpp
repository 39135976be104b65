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

Output::Result ConsoleOutput::write_unless(std::string_view bytes,
                                           const std::function<bool()>& give_up) {
  switch (platform::write_stdout_unless(bytes, give_up)) {
    case platform::WriteResult::written:
      return Result::written;
    case platform::WriteResult::given_up:
      return Result::given_up;
    case platform::WriteResult::failed:
      break;
  }
  return Result::failed;
}

}  // namespace corvel

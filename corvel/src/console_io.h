// The process's standard streams as the Input and Output that commands read and write.
#pragma once

#include "context.h"

namespace corvel {

// The process's standard input.
class ConsoleInput : public Input {
 public:
  bool is_terminal() const override;
  std::optional<std::string> read_all(std::size_t limit) override;
};

// The process's standard output, written without buffering.
class ConsoleOutput : public Output {
 public:
  bool write(std::string_view bytes) override;
  Result write_unless(std::string_view bytes, const std::function<bool()>& give_up) override;
};

}  // namespace corvel

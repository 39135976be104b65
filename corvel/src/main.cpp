#include <cstdlib>
#include <iostream>

#include "cli.h"
#include "console_io.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  corvel::platform::prepare_console();
  corvel::ConsoleInput input;
  corvel::ConsoleOutput output;
  corvel::Context ctx{[](std::string_view name) -> std::optional<std::string> {
                        const char* value = std::getenv(std::string(name).c_str());
                        if (value == nullptr) return std::nullopt;
                        return std::string(value);
                      },
                      input, output, std::cerr, true};
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return corvel::run_cli(args, ctx);
}

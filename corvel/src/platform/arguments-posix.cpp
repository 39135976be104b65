/*
 * Returns the process's words and environment values as the bytes the system supplied, without
 * conversion.
 */
#include "platform/arguments.h"

#include <cstdlib>

namespace corvel {

std::vector<std::string> command_arguments(int argc, char** argv) {
  // With argc 0, argv + 1 would lie beyond argv + argc.
  if (argc <= 0) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<std::string> environment_variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace corvel

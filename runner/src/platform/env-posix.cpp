/*
 * Looks variables up with getenv() and returns copies, so a result does not depend on the
 * environment's own storage; env_text() also turns away values that are not UTF-8.
 */
#include "platform/env.h"

#include <cstdlib>

#include "util/text.h"

namespace runner {

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool names_a_path(const std::string&) {
  return true;
}

}  // namespace runner

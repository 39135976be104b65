/*
 * Picks the data directory from the environment alone, without looking at the disk, so the result
 * may not exist yet.
 */
#include "data_dir.h"

#include "base/utf8_path.h"

namespace corvel {
namespace {

std::optional<std::string> non_empty(const EnvLookup& env, std::string_view name) {
  auto value = env(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::filesystem::path> find_data_dir(const EnvLookup& env) {
  if (const auto kry = non_empty(env, "KRY_HOME")) {
    // KRY_HOME gets no ".kry" level: /k gives /k/corvelery, while HOME=/h gives /h/.kry/corvelery.
    return base::path_from_utf8(*kry) / "corvelery";
  }
  for (const std::string_view name : {"HOME", "USERPROFILE"}) {
    if (const auto home = non_empty(env, name)) {
      return base::path_from_utf8(*home) / ".kry" / "corvelery";
    }
  }
  return std::nullopt;
}

}  // namespace corvel

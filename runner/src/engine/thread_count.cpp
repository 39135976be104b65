// How many tests run at once.
#include <atomic>

#include "cli/numbers.h"
#include "engine/engine.h"
#include "engine/runner_options.h"
#include "engine/thread_count.h"
#include "platform/env.h"
#include "platform/platform.h"
#include "util/fatal.h"

namespace runner {

std::size_t default_thread_count() {
  if (std::optional<std::string> value = env_text(ENV_THREADS)) {
    // A positive decimal: optional leading "+", digits only, not zero, no overflow.
    auto count = parse_unsigned(*value, SIZE_MAX);
    const auto* number = std::get_if<std::uint64_t>(&count);
    if (number == nullptr || *number == 0) {
      fatal(std::string(ENV_THREADS) + " is `" + *value + "`, should be a positive integer.");
    }
    return static_cast<std::size_t>(*number);
  }
  return available_processors();
}

std::size_t effective_thread_count(const RunnerOptions& options) {
  return options.test_threads ? *options.test_threads : default_thread_count();
}

}  // namespace runner

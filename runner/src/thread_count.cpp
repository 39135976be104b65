// How many tests run at once.
#include <atomic>

#include "engine.h"
#include "engine_internal.h"
#include "env.h"
#include "fatal.h"
#include "platform.h"
#include "slow_test_limit.h"

namespace runner {
namespace {

// Held as a plain nanosecond count so that it can be atomic: one thread may set the limit while
// others read it.
std::atomic<std::int64_t> slow_limit_ns{
    std::chrono::nanoseconds(std::chrono::seconds(SLOW_TEST_SECONDS)).count()};

// A positive decimal: optional leading "+", digits only, not zero, no overflow.
std::optional<std::size_t> positive_decimal(const std::string& text) {
  std::size_t i = !text.empty() && text[0] == '+' ? 1 : 0;
  // Rejects both the empty text and a lone "+".
  if (i == text.size()) return std::nullopt;
  std::size_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    std::size_t digit = static_cast<std::size_t>(text[i] - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With a 64-bit size_t,
    // 1844674407370955161 may still take the digit 5 but not 6.
    if (value > (SIZE_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value == 0) return std::nullopt;
  return value;
}

}  // namespace

std::chrono::nanoseconds slow_test_limit() {
  return std::chrono::nanoseconds(slow_limit_ns.load());
}

void set_slow_test_limit(std::chrono::nanoseconds limit) {
  slow_limit_ns = limit.count();
}

std::size_t default_thread_count() {
  if (std::optional<std::string> value = env_text(ENV_THREADS)) {
    std::optional<std::size_t> count = positive_decimal(*value);
    // A malformed value is fatal rather than replaced by the processor count; the dereference
    // below relies on fatal not returning.
    if (!count) {
      fatal(std::string(ENV_THREADS) + " is `" + *value + "`, should be a positive integer.");
    }
    return *count;
  }
  return available_processors();
}

std::size_t effective_thread_count(const RunnerOptions& options) {
  // When the option is given the environment variable is not read at all, so a malformed one goes
  // unreported.
  return options.test_threads ? *options.test_threads : default_thread_count();
}

}  // namespace runner

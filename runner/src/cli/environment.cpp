#include "cli/environment.h"

#include <chrono>
#include <limits>
#include <string_view>

#include "cli/numbers.h"
#include "engine/runner_options.h"
#include "platform/env.h"
#include "util/fatal.h"

namespace runner {
namespace {

// Milliseconds beyond what nanoseconds can hold are treated as "never reached".
std::chrono::nanoseconds from_milliseconds(std::uint64_t ms) {
  constexpr auto max_ns = std::chrono::nanoseconds::max();
  constexpr auto max_ms = static_cast<std::uint64_t>(max_ns.count() / 1'000'000);
  if (ms > max_ms) return max_ns;
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(ms));
}

std::uint64_t duration_side(const char* name, std::string_view side) {
  auto parsed = parse_unsigned(side);
  if (const auto* ms = std::get_if<std::uint64_t>(&parsed)) return *ms;
  fatal("Duration value in variable " + std::string(name) +
        " is expected to be a number, but got " + std::string(side));
}

// The setting's pair, or `fallback` when the setting is absent.
TimeThreshold read_threshold(const EnvLookup& env, const char* name, TimeThreshold fallback) {
  std::optional<std::string> text = env(name);
  if (!text) return fallback;
  std::size_t comma = text->find(',');
  if (comma == std::string::npos) {
    fatal("Duration variable " + std::string(name) +
          " expected to have 2 numbers separated by comma, but got " + *text);
  }
  std::string_view whole(*text);
  std::uint64_t warn = duration_side(name, whole.substr(0, comma));
  std::uint64_t critical = duration_side(name, whole.substr(comma + 1));
  if (warn > critical)
    fatal("Test execution warn time should be less or equal to the critical time");
  return TimeThreshold{from_milliseconds(warn), from_milliseconds(critical)};
}

}  // namespace

EnvLookup process_environment() {
  return [](const char* name) { return env_text(name); };
}

bool env_flag(const EnvLookup& env, const char* name) {
  std::optional<std::string> value = env(name);
  return value && *value != "0";
}

TimeOptions read_time_options(const EnvLookup& env, bool error_on_excess) {
  TimeOptions options;
  options.error_on_excess = error_on_excess;
  options.unit = read_threshold(env, ENV_TIME_UNIT, options.unit);
  options.integration = read_threshold(env, ENV_TIME_INTEGRATION, options.integration);
  options.doctest = read_threshold(env, ENV_TIME_DOCTEST, options.doctest);
  return options;
}

std::optional<std::uint64_t> read_shuffle_seed(const EnvLookup& env) {
  std::optional<std::string> text = env(ENV_SHUFFLE_SEED);
  if (!text) return std::nullopt;
  auto parsed = parse_unsigned(*text);
  if (const auto* seed = std::get_if<std::uint64_t>(&parsed)) return *seed;
  fatal(std::string(ENV_SHUFFLE_SEED) + " is `" + *text + "`, should be a number.");
}

}  // namespace runner

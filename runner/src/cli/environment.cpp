/*
 * Turns the text of environment settings into typed values for the option parser. Each reader
 * takes an EnvLookup instead of asking the process directly, so a caller can supply its own
 * settings; process_environment() wraps the real ones. Number texts go through parse_unsigned(),
 * and each reader chooses what a bad one means: an error that ends the run, a value kept for
 * later, or nothing at all.
 */
#include "cli/environment.h"

#include <chrono>
#include <limits>
#include <string_view>
#include <utility>

#include "cli/numbers.h"
#include "engine/runner_options.h"
#include "platform/env.h"
#include "util/text.h"

namespace runner {
namespace {

// Milliseconds beyond what nanoseconds can hold are treated as "never reached".
std::chrono::nanoseconds from_milliseconds(std::uint64_t ms) {
  // The limit is compared before the conversion, because turning milliseconds into nanoseconds
  // multiplies by 1,000,000 and would overflow the signed count. The largest value let through is
  // 9,223,372,036,854 ms, about 292 years.
  constexpr auto max_ns = std::chrono::nanoseconds::max();
  constexpr auto max_ms = static_cast<std::uint64_t>(max_ns.count() / 1'000'000);
  if (ms > max_ms) return max_ns;
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(ms));
}

// Parses one side of a "WARN,CRITICAL" pair. An empty side, as in "100,", is an error like any
// other text that is not a number.
SettingResult<std::uint64_t> duration_side(const char* name, std::string_view side) {
  auto parsed = parse_unsigned(side);
  if (const auto* ms = std::get_if<std::uint64_t>(&parsed)) return *ms;
  return setting_error("Duration value in variable " + std::string(name) +
                       " is expected to be a number, but got " + lossy_utf8(side));
}

// The setting's pair, or `fallback` when the setting is absent.
SettingResult<TimeThreshold> read_threshold(const EnvLookup& env, const char* name,
                                            TimeThreshold fallback) {
  std::optional<std::string> text = env(name);
  if (!text) return fallback;
  // Only the first comma splits the text: "100,200,300" leaves "200,300" as the critical side,
  // which then fails on its comma. Spaces are not trimmed, so "100, 200" fails too.
  std::size_t comma = text->find(',');
  if (comma == std::string::npos) {
    return setting_error("Duration variable " + std::string(name) +
                         " expected to have 2 numbers separated by comma, but got " +
                         lossy_utf8(*text));
  }
  std::string_view whole(*text);
  SettingResult<std::uint64_t> warn = duration_side(name, whole.substr(0, comma));
  if (auto* error = std::get_if<SettingError>(&warn)) return std::move(*error);
  SettingResult<std::uint64_t> critical = duration_side(name, whole.substr(comma + 1));
  if (auto* error = std::get_if<SettingError>(&critical)) return std::move(*error);
  std::uint64_t warn_ms = std::get<std::uint64_t>(warn);
  std::uint64_t critical_ms = std::get<std::uint64_t>(critical);
  // Equal values are accepted, so "500,500" is a valid pair. The raw numbers are compared, before
  // very large ones are clamped to the same maximum.
  if (warn_ms > critical_ms)
    return setting_error("Test execution warn time should be less or equal to the critical time");
  return TimeThreshold{from_milliseconds(warn_ms), from_milliseconds(critical_ms)};
}

}  // namespace

EnvLookup process_environment() {
  return [](const char* name) { return env_value(name); };
}

bool env_flag(const EnvLookup& env, const char* name) {
  // A setting that is present but empty counts as on.
  std::optional<std::string> value = env(name);
  return value && *value != "0";
}

SettingResult<TimeOptions> read_time_options(const EnvLookup& env, bool error_on_excess) {
  TimeOptions options;
  options.error_on_excess = error_on_excess;
  // Each entry points into `options`, so the loop reads the default through the pointer as the
  // fallback and writes the result back in place.
  const std::pair<const char*, TimeThreshold*> settings[] = {
      {ENV_TIME_UNIT, &options.unit},
      {ENV_TIME_INTEGRATION, &options.integration},
      {ENV_TIME_DOCTEST, &options.doctest},
  };
  for (const auto& [name, threshold] : settings) {
    SettingResult<TimeThreshold> read = read_threshold(env, name, *threshold);
    if (auto* error = std::get_if<SettingError>(&read)) return std::move(*error);
    *threshold = std::get<TimeThreshold>(read);
  }
  return options;
}

SettingResult<std::optional<std::uint64_t>> read_shuffle_seed(const EnvLookup& env) {
  std::optional<std::string> text = env(ENV_SHUFFLE_SEED);
  if (!text) return std::nullopt;
  auto parsed = parse_unsigned(*text);
  if (const auto* seed = std::get_if<std::uint64_t>(&parsed)) return *seed;
  return setting_error(std::string(ENV_SHUFFLE_SEED) + " is `" + lossy_utf8(*text) +
                       "`, should be a number.");
}

std::optional<ThreadsSetting> read_threads_setting(const EnvLookup& env) {
  std::optional<std::string> text = env(ENV_THREADS);
  if (!text) return std::nullopt;
  // The raw text is kept beside the count, so a later error can quote it. An empty count stands
  // for both zero and malformed text.
  ThreadsSetting setting{*text, std::nullopt};
  // A positive decimal: optional leading "+", digits only, not zero, no overflow.
  auto parsed = parse_unsigned(*text, SIZE_MAX);
  const auto* count = std::get_if<std::uint64_t>(&parsed);
  if (count != nullptr && *count != 0) setting.count = static_cast<std::size_t>(*count);
  return setting;
}

std::optional<std::size_t> read_min_stack(const EnvLookup& env) {
  // At most 19 digits, so that the value always fits; unlike elsewhere no "+" is allowed.
  constexpr std::size_t MAX_DIGITS = 19;
  std::optional<std::string> text = env(ENV_MIN_STACK);
  // The length counts characters, not value: twenty digits are refused even when most are leading
  // zeros. Empty text passes here and becomes nullopt through the parser's error below.
  if (!text || text->size() > MAX_DIGITS || (!text->empty() && text->front() == '+')) {
    return std::nullopt;
  }
  // The SIZE_MAX bound keeps the cast below exact where size_t is narrower than 64 bits.
  auto parsed = parse_unsigned(*text, SIZE_MAX);
  if (const auto* bytes = std::get_if<std::uint64_t>(&parsed)) {
    return static_cast<std::size_t>(*bytes);
  }
  return std::nullopt;
}

}  // namespace runner

// The suite's settings: the built-in tool path and safety limit, and their overrides from the
// environment.
#include "support/suite_settings.h"

#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include <base/utf8_path.h>
#include <subprocess/subprocess.h>

namespace native_corvel {
namespace {

// 30 s: far beyond any run of a working tool (the longest, the deferred-send test's poll, lasts
// about 2 s, a little more under Wine), so only a hung tool meets it.
constexpr std::chrono::seconds DEFAULT_SAFETY_LIMIT{30};
// A day is beyond any use, and keeps every deadline the limit makes far from the clock's range.
constexpr long long MAX_SAFETY_LIMIT_SECONDS = 86400;

constexpr const char* TOOL_VARIABLE = "NATIVE_CORVEL_TOOL";
constexpr const char* SAFETY_LIMIT_VARIABLE = "NATIVE_CORVEL_SAFETY_LIMIT";

// Written once by load_suite_settings, before the runner starts any test thread.
SuiteSettings current{CORVEL_TOOL_PATH, DEFAULT_SAFETY_LIMIT};

// A set variable with an empty value counts as absent, as an unset one.
std::optional<std::string> setting(const char* name) {
  std::optional<std::string> value = subprocess::env_var(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::optional<std::chrono::seconds> parse_seconds(std::string_view text) {
  long long seconds = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, seconds);
  if (error != std::errc() || stop != end) return std::nullopt;
  if (seconds < 1 || seconds > MAX_SAFETY_LIMIT_SECONDS) return std::nullopt;
  return std::chrono::seconds(seconds);
}

}  // namespace

std::optional<std::string> load_suite_settings() {
  SuiteSettings loaded = current;
  if (std::optional<std::string> tool = setting(TOOL_VARIABLE)) {
    if (!base::path_from_utf8(*tool).is_absolute()) {
      return std::string(TOOL_VARIABLE) + " must be an absolute path, got '" + *tool + "'";
    }
    loaded.tool_path = *tool;
  }
  if (std::optional<std::string> limit = setting(SAFETY_LIMIT_VARIABLE)) {
    std::optional<std::chrono::seconds> seconds = parse_seconds(*limit);
    if (!seconds) {
      return std::string(SAFETY_LIMIT_VARIABLE) + " must be a whole number of seconds from 1 to " +
             std::to_string(MAX_SAFETY_LIMIT_SECONDS) + ", got '" + *limit + "'";
    }
    loaded.safety_limit = *seconds;
  }
  current = std::move(loaded);
  return std::nullopt;
}

const SuiteSettings& suite_settings() {
  return current;
}

}  // namespace native_corvel

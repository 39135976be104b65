// The environment settings, read while the command line is parsed and only then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "engine/runner_options.h"
#include "runner/runner.h"

namespace runner {

// Looks an environment setting up: its value, or nullopt when it is absent. A value need not
// be valid text: each reader decides (a path is used as given, a number that is not one is an
// error), so that no setting is silently dropped.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment (env_value).
EnvLookup process_environment();

// A malformed setting that ends the run: runner_main reports `message` as a fatal error (see
// fatal.h) made at `where`, the place the setting was checked.
struct SettingError {
  std::string message;
  SourceLocation where;
};

// The error made where this is called.
inline SettingError setting_error(std::string message,
                                  SourceLocation where = SourceLocation::current()) {
  return SettingError{std::move(message), where};
}

// A setting's value, or why it ends the run.
template <typename T>
using SettingResult = std::variant<T, SettingError>;

// True when the setting is present with any value except exactly "0".
bool env_flag(const EnvLookup& env, const char* name);

// The time thresholds from TESTRUN_TIME_UNIT, _INTEGRATION and _DOCTEST ("WARN,CRITICAL" in
// milliseconds), defaults where absent. The first malformed value, in that order, is an error.
SettingResult<TimeOptions> read_time_options(const EnvLookup& env, bool error_on_excess);

// TESTRUN_SHUFFLE_SEED as a 64-bit seed, or nullopt when absent; a malformed value is an error.
SettingResult<std::optional<std::uint64_t>> read_shuffle_seed(const EnvLookup& env);

// TESTRUN_THREADS, or nullopt when absent. Never an error here: a malformed value is kept in
// the setting and is fatal only where a run needs the count (effective_thread_count).
std::optional<ThreadsSetting> read_threads_setting(const EnvLookup& env);

// TESTRUN_MIN_STACK in bytes: 1 to 19 decimal digits (no sign). Absent, empty, malformed or
// longer values give nullopt, and the default stack size applies.
std::optional<std::size_t> read_min_stack(const EnvLookup& env);

}  // namespace runner

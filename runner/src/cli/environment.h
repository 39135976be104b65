// The environment settings read while the command line is parsed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/runner_options.h"
#include "runner/runner.h"

namespace runner {

// Looks an environment setting up: its value, or nullopt when it is absent or not valid text.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment (env_text).
EnvLookup process_environment();

// True when the setting is present with any value except exactly "0".
bool env_flag(const EnvLookup& env, const char* name);

// The time thresholds from TESTRUN_TIME_UNIT, _INTEGRATION and _DOCTEST ("WARN,CRITICAL" in
// milliseconds), defaults where absent. A malformed value is fatal.
TimeOptions read_time_options(const EnvLookup& env, bool error_on_excess);

// TESTRUN_SHUFFLE_SEED as a 64-bit seed, or nullopt when absent. A malformed value is fatal.
std::optional<std::uint64_t> read_shuffle_seed(const EnvLookup& env);

}  // namespace runner

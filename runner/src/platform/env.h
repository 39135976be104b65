// Environment settings. A setting is set when present with a value that is valid UTF-8.
#pragma once

#include <optional>
#include <string>

namespace runner {

// The variable's value, or nullopt when it is absent or not valid text.
std::optional<std::string> env_text(const char* name);

// The names of the runner's environment settings. The command line's parser reads them, once,
// into RunnerOptions (cli/environment.h, through an EnvLookup); the run reads the options.
inline constexpr const char* ENV_THREADS = "TESTRUN_THREADS";
inline constexpr const char* ENV_NOCAPTURE = "TESTRUN_NOCAPTURE";
inline constexpr const char* ENV_SHUFFLE = "TESTRUN_SHUFFLE";
inline constexpr const char* ENV_SHUFFLE_SEED = "TESTRUN_SHUFFLE_SEED";
inline constexpr const char* ENV_TIME_UNIT = "TESTRUN_TIME_UNIT";
inline constexpr const char* ENV_TIME_INTEGRATION = "TESTRUN_TIME_INTEGRATION";
inline constexpr const char* ENV_TIME_DOCTEST = "TESTRUN_TIME_DOCTEST";
inline constexpr const char* ENV_MIN_STACK = "TESTRUN_MIN_STACK";
inline constexpr const char* ENV_BACKTRACE = "TESTRUN_BACKTRACE";
inline constexpr const char* ENV_UNSTABLE = "TESTRUN_UNSTABLE";

}  // namespace runner

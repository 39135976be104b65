// Environment variables, and the names of the runner's settings.
#pragma once

#include <optional>
#include <string>

namespace runner {

// The variable's value, or nullopt when it is absent or not valid text.
std::optional<std::string> env_text(const char* name);

// The variable's value as the system holds it, nullopt only when absent: on POSIX its bytes,
// whatever they are; on Windows its UTF-16 text in UTF-8, where a lone surrogate (which no
// text holds) gives the three bytes of its code unit, so that a check for UTF-8 catches it.
std::optional<std::string> env_value(const char* name);

// Whether a value from env_value() can name a file: any bytes on POSIX, where a path is bytes;
// valid UTF-8 on Windows, where a path is text.
bool names_a_path(const std::string& value);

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
inline constexpr const char* ENV_JUNIT_FILE = "TESTRUN_JUNIT_FILE";
inline constexpr const char* ENV_JSON_FILE = "TESTRUN_JSON_FILE";
inline constexpr const char* ENV_HTML_FILE = "TESTRUN_HTML_FILE";
// The time a test engine gives the whole run, in seconds: the engine's own name, else ours.
inline constexpr const char* ENV_TEST_TIMEOUT = "TEST_TIMEOUT";
inline constexpr const char* ENV_RUN_TIMEOUT = "TESTRUN_TIMEOUT";
inline constexpr const char* ENV_ISOLATE = "TESTRUN_ISOLATE";
// Set by the isolated mode in the environment of its child processes.
inline constexpr const char* ENV_ISOLATED_CHILD = "TESTRUN_ISOLATED_CHILD";

// A distributed test engine's protocol, read as that engine sets it.
inline constexpr const char* ENV_TOTAL_SHARDS = "TEST_TOTAL_SHARDS";
inline constexpr const char* ENV_SHARD_INDEX = "TEST_SHARD_INDEX";
inline constexpr const char* ENV_GTEST_TOTAL_SHARDS = "GTEST_TOTAL_SHARDS";
inline constexpr const char* ENV_GTEST_SHARD_INDEX = "GTEST_SHARD_INDEX";
inline constexpr const char* ENV_SHARD_STATUS_FILE = "TEST_SHARD_STATUS_FILE";
inline constexpr const char* ENV_XML_OUTPUT_FILE = "XML_OUTPUT_FILE";
inline constexpr const char* ENV_TEST_FILTER = "TESTBRIDGE_TEST_ONLY";
inline constexpr const char* ENV_PREMATURE_EXIT_FILE = "TEST_PREMATURE_EXIT_FILE";

}  // namespace runner

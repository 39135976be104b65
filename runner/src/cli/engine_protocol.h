// The settings a distributed test engine (or a CI matrix that copies its protocol) passes in
// the environment, and the runner's own report-file and process-mode settings.
#pragma once

#include <optional>

#include "cli/environment.h"
#include "engine/runner_options.h"

namespace runner {

// Reads TESTRUN_BACKTRACE, TESTRUN_ISOLATE, TESTRUN_ISOLATED_CHILD, the shard variables
// (TEST_TOTAL_SHARDS and TEST_SHARD_INDEX, else GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX),
// TEST_SHARD_STATUS_FILE, XML_OUTPUT_FILE, TESTRUN_JUNIT_FILE, TESTRUN_JSON_FILE,
// TESTRUN_HTML_FILE, TEST_PREMATURE_EXIT_FILE, TESTBRIDGE_TEST_ONLY (the engine's filter, which
// takes the place of the command line's) and TEST_TIMEOUT, else TESTRUN_TIMEOUT (the seconds the
// engine gives the run) into `options`. A child of the isolated mode reads none but the first
// two. A malformed shard pair or time-out is an error, and so are two settings (or one and
// --logfile) that name one file, except XML_OUTPUT_FILE and TESTRUN_JUNIT_FILE, which then
// give one JUnit file. Paths are used as given, as the system's bytes; on Windows one that is
// not valid Unicode text is an error.
std::optional<SettingError> apply_engine_protocol(const EnvLookup& env, RunnerOptions& options);

}  // namespace runner

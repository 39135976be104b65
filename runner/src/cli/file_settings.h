// The files a run writes, as its settings name them: no two settings may name one file, and
// every path is made absolute once before the first test, so that a test that changes the
// current folder moves none of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/environment.h"
#include "engine/runner_options.h"

namespace runner {

// A file the run writes and the setting (or option) that names it.
struct FileSetting {
  const char* setting;
  std::string path;
};

// The files of `options` with their settings' names: XML_OUTPUT_FILE (when `has_xml_output`,
// the first JUnit file), TESTRUN_JUNIT_FILE, TESTRUN_JSON_FILE, TESTRUN_HTML_FILE, --logfile,
// TEST_PREMATURE_EXIT_FILE and TEST_SHARD_STATUS_FILE.
std::vector<FileSetting> file_settings(const RunnerOptions& options, bool has_xml_output);

// An error naming the first two settings of `files` that name one file (file_identity(): the
// same file through a link, "./", ".." or another spelling counts), since one would silently
// overwrite the other; nullopt when each names a file of its own. A device or a pipe (the null
// device for every report) is shared freely.
std::optional<SettingError> check_one_file_each(const std::vector<FileSetting>& files);

// Every file path of `options` (reports, log file, the engine's marker files) made absolute
// against the current folder. Returns the error text when the current folder cannot be known.
std::optional<std::string> make_file_paths_absolute(RunnerOptions& options);

}  // namespace runner

/*
 * Gathers the output paths held in RunnerOptions, checks that they do not collide, and makes them
 * absolute. file_settings() pairs each path with the setting to name in a message, and
 * check_one_file_each() compares those pairs by file identity. make_file_paths_absolute() works on
 * the options themselves and changes them in place.
 */
#include "cli/file_settings.h"

#include <utility>

#include "platform/env.h"
#include "platform/file_paths.h"

namespace runner {

std::vector<FileSetting> file_settings(const RunnerOptions& options, bool has_xml_output) {
  std::vector<FileSetting> files;
  for (std::size_t i = 0; i < options.junit_files.size(); ++i) {
    // Relies on the engine's path being first in junit_files whenever has_xml_output is true;
    // otherwise the message would blame the wrong setting.
    bool engine_given = has_xml_output && i == 0;
    files.push_back({engine_given ? ENV_XML_OUTPUT_FILE : ENV_JUNIT_FILE, options.junit_files[i]});
  }
  const std::pair<const char*, const std::optional<std::string>*> others[] = {
      {ENV_JSON_FILE, &options.json_file},
      {ENV_HTML_FILE, &options.html_file},
      {"--logfile", &options.logfile},
      {ENV_PREMATURE_EXIT_FILE, &options.premature_exit_file},
      {ENV_SHARD_STATUS_FILE, &options.shard_status_file},
  };
  for (const auto& [setting, path] : others) {
    if (*path) files.push_back({setting, **path});
  }
  return files;
}

std::optional<SettingError> check_one_file_each(const std::vector<FileSetting>& files) {
  std::vector<std::string> identities;
  identities.reserve(files.size());
  for (const FileSetting& file : files) identities.push_back(file_identity(file.path));
  // The smallest `later` wins: if files 0 and 3 match and files 1 and 2 match, the error names 1
  // and 2. Lists of zero or one file never enter the loop.
  for (std::size_t later = 1; later < files.size(); ++later) {
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      // A device or pipe is written in place by each writer: nothing is replaced or lost.
      if (identities[later].empty() || identities[earlier] != identities[later]) continue;
      const FileSetting& first = files[earlier];
      const FileSetting& second = files[later];
      return setting_error(std::string(first.setting) + " (`" + first.path + "`) and " +
                           second.setting + " (`" + second.path +
                           "`) name one file; each needs a file of its own");
    }
  }
  return std::nullopt;
}

std::optional<std::string> make_file_paths_absolute(RunnerOptions& options) {
  std::string error;
  // After the first failure the remaining paths are left as they were, while those already settled
  // stay absolute, so on error `options` may hold a mix.
  auto settle = [&error](std::string& path) {
    if (!error.empty()) return;
    std::optional<std::string> absolute = absolute_path(path, error);
    if (absolute) path = std::move(*absolute);
  };
  for (std::string& path : options.junit_files) settle(path);
  for (std::optional<std::string>* path :
       {&options.json_file, &options.html_file, &options.logfile, &options.premature_exit_file,
        &options.shard_status_file}) {
    if (*path) settle(**path);
  }
  if (error.empty()) return std::nullopt;
  return "cannot tell the current folder, which the relative paths of the files to write start "
         "from: " +
         error;
}

}  // namespace runner

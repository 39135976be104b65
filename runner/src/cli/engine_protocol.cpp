#include "cli/engine_protocol.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "cli/file_settings.h"
#include "cli/numbers.h"
#include "platform/env.h"
#include "platform/file_paths.h"
#include "util/text.h"

namespace runner {
namespace {

// A setting of the protocol; an empty value counts as absent.
std::optional<std::string> protocol_setting(const EnvLookup& env, const char* name) {
  std::optional<std::string> value = env(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

SettingResult<std::size_t> shard_number(const char* name, const std::string& text) {
  auto parsed = parse_unsigned(text, SIZE_MAX);
  if (const auto* number = std::get_if<std::uint64_t>(&parsed))
    return static_cast<std::size_t>(*number);
  return setting_error(std::string(name) + " is `" + lossy_utf8(text) + "`, should be a number (" +
                       std::string(error_text(std::get<NumberError>(parsed))) + ")");
}

// The pair of one naming; nullopt when neither is set.
SettingResult<std::optional<Shard>> read_shard_pair(const EnvLookup& env, const char* total_name,
                                                    const char* index_name) {
  std::optional<std::string> total_text = protocol_setting(env, total_name);
  std::optional<std::string> index_text = protocol_setting(env, index_name);
  if (!total_text && !index_text) return std::nullopt;
  if (!total_text || !index_text) {
    return setting_error(std::string(total_text ? index_name : total_name) +
                         " must be set together with " + (total_text ? total_name : index_name));
  }
  SettingResult<std::size_t> total = shard_number(total_name, *total_text);
  if (auto* error = std::get_if<SettingError>(&total)) return std::move(*error);
  SettingResult<std::size_t> index = shard_number(index_name, *index_text);
  if (auto* error = std::get_if<SettingError>(&index)) return std::move(*error);
  Shard shard{std::get<std::size_t>(index), std::get<std::size_t>(total)};
  if (shard.total == 0) return setting_error(std::string(total_name) + " must not be 0");
  if (shard.index >= shard.total) {
    return setting_error(std::string(index_name) + " is " + *index_text + ", should be less than " +
                         total_name + " (" + *total_text + ")");
  }
  return shard;
}

// The engine's own names first; the copies count only when neither of those is set.
SettingResult<std::optional<Shard>> read_shard(const EnvLookup& env) {
  if (protocol_setting(env, ENV_TOTAL_SHARDS) || protocol_setting(env, ENV_SHARD_INDEX))
    return read_shard_pair(env, ENV_TOTAL_SHARDS, ENV_SHARD_INDEX);
  return read_shard_pair(env, ENV_GTEST_TOTAL_SHARDS, ENV_GTEST_SHARD_INDEX);
}

// A setting that names a file: used as given (on POSIX any bytes), but never dropped for
// not being text where the system's paths are text.
SettingResult<std::optional<std::string>> path_setting(const EnvLookup& env, const char* name) {
  std::optional<std::string> path = protocol_setting(env, name);
  if (path && !names_a_path(*path)) {
    return setting_error(std::string(name) +
                         " is not valid Unicode text, which a path on this system must be");
  }
  return path;
}

// One spelling, or two of one regular file (devices have no identity: two are two writers).
bool same_file(const std::string& first, const std::string& second) {
  if (first == second) return true;
  std::string identity = file_identity(first);
  return !identity.empty() && identity == file_identity(second);
}

// The report files and the engine's marker files; two settings that name one file are an
// error, except the engine's JUnit file and ours, which are then one report written once.
std::optional<SettingError> read_files(const EnvLookup& env, RunnerOptions& options) {
  const std::pair<const char*, std::optional<std::string>*> singles[] = {
      {ENV_SHARD_STATUS_FILE, &options.shard_status_file},
      {ENV_PREMATURE_EXIT_FILE, &options.premature_exit_file},
      {ENV_JSON_FILE, &options.json_file},
      {ENV_HTML_FILE, &options.html_file},
  };
  for (const auto& [name, target] : singles) {
    SettingResult<std::optional<std::string>> read = path_setting(env, name);
    if (auto* error = std::get_if<SettingError>(&read)) return std::move(*error);
    *target = std::move(std::get<std::optional<std::string>>(read));
  }
  bool has_xml_output = false;
  for (const char* name : {ENV_XML_OUTPUT_FILE, ENV_JUNIT_FILE}) {
    SettingResult<std::optional<std::string>> read = path_setting(env, name);
    if (auto* error = std::get_if<SettingError>(&read)) return std::move(*error);
    std::optional<std::string>& path = std::get<std::optional<std::string>>(read);
    if (!path) continue;
    if (name == ENV_XML_OUTPUT_FILE) has_xml_output = true;
    if (options.junit_files.empty() || !same_file(options.junit_files.front(), *path))
      options.junit_files.push_back(std::move(*path));
  }
  return check_one_file_each(file_settings(options, has_xml_output));
}

// The engine's name first; ours counts only when the engine's is not set.
SettingResult<std::optional<std::chrono::seconds>> read_engine_timeout(const EnvLookup& env) {
  const char* name = ENV_TEST_TIMEOUT;
  std::optional<std::string> text = protocol_setting(env, name);
  if (!text) {
    name = ENV_RUN_TIMEOUT;
    text = protocol_setting(env, name);
  }
  if (!text) return std::nullopt;
  // Whole seconds, as the engines give them; a day of seconds many times over still fits.
  constexpr std::uint64_t MAX_SECONDS = 1'000'000'000;
  auto parsed = parse_unsigned(*text, MAX_SECONDS);
  const auto* seconds = std::get_if<std::uint64_t>(&parsed);
  if (seconds == nullptr && std::get<NumberError>(parsed) == NumberError::too_large) {
    return setting_error(std::string(name) + " is `" + *text + "`, too large: at most " +
                         std::to_string(MAX_SECONDS) + " seconds");
  }
  if (seconds == nullptr || *seconds == 0) {
    return setting_error(std::string(name) + " is `" + lossy_utf8(*text) +
                         "`, should be a whole number of seconds greater than 0");
  }
  return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(*seconds));
}

}  // namespace

std::optional<SettingError> apply_engine_protocol(const EnvLookup& env, RunnerOptions& options) {
  options.backtrace = env_flag(env, ENV_BACKTRACE);
  options.isolated_child = env_flag(env, ENV_ISOLATED_CHILD);
  // The parent already sharded, filtered and reports; its child runs the one test it is given.
  if (options.isolated_child) return std::nullopt;
  options.isolate = env_flag(env, ENV_ISOLATE);
  SettingResult<std::optional<Shard>> shard = read_shard(env);
  if (auto* error = std::get_if<SettingError>(&shard)) return std::move(*error);
  options.shard = std::get<std::optional<Shard>>(shard);
  if (std::optional<SettingError> error = read_files(env, options)) return error;
  options.engine_filter = protocol_setting(env, ENV_TEST_FILTER);
  SettingResult<std::optional<std::chrono::seconds>> timeout = read_engine_timeout(env);
  if (auto* error = std::get_if<SettingError>(&timeout)) return std::move(*error);
  options.engine_timeout = std::get<std::optional<std::chrono::seconds>>(timeout);
  return std::nullopt;
}

}  // namespace runner

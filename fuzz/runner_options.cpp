// The runner's command line and environment settings. The input is the command-line words, one
// a line, then optionally a NUL byte and NAME=VALUE lines for the environment.
//
// Beyond not crashing: the environment alone may make the parse fail on a setting (an empty one
// never does), the filters are words of the command line in their order (then the test engine's
// filter setting, when it is given), accepted options hold
// only values the runner can use, and the help, warnings and errors come back as text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "engine/runner_options.h"
#include "support/check.h"
#include "support/text_model.h"

namespace {

using namespace runner;

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string_view::npos;
       start = end + 1)
    parts.emplace_back(text.substr(start, end - start));
  parts.emplace_back(text.substr(start));
  return parts;
}

// Settings whose value is not valid text count as absent, as in the process environment.
EnvLookup environment_of(std::string_view lines) {
  std::map<std::string, std::string, std::less<>> settings;
  for (const std::string& line : split(lines, '\n')) {
    std::size_t equals = line.find('=');
    if (equals != std::string::npos && fuzz::is_well_formed_utf8(line))
      settings[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return [settings](const char* name) -> std::optional<std::string> {
    auto found = settings.find(std::string_view(name));
    if (found == settings.end()) return std::nullopt;
    return found->second;
  };
}

bool is_subsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  std::size_t next = 0;
  for (const std::string& word : whole)
    if (next < part.size() && part[next] == word) ++next;
  return next == part.size();
}

void check_threshold(const TimeThreshold& threshold) {
  fuzz::require(threshold.warn.count() >= 0 && threshold.warn <= threshold.critical,
                "a time threshold warns no later than it is critical");
}

void check_result(const ParseResult& result, const std::vector<std::string>& args,
                  const EnvLookup& env) {
  std::vector<std::string> words(args.begin() + (args.empty() ? 0 : 1), args.end());
  // The engine's filter comes after the words, except in a child of the isolated mode.
  std::optional<std::string> engine_filter = env("TESTBRIDGE_TEST_ONLY");
  std::optional<std::string> child = env("TESTRUN_ISOLATED_CHILD");
  if (engine_filter && !engine_filter->empty() && !(child && *child != "0"))
    words.push_back(*engine_filter);
  if (const auto* error = std::get_if<OptionsError>(&result)) {
    fuzz::require(!error->text.empty(), "a rejected command line says why");
    return;
  }
  if (const auto* error = std::get_if<SettingError>(&result)) {
    fuzz::require(!error->message.empty(), "a malformed setting says why");
    return;
  }
  if (const auto* help = std::get_if<HelpRequested>(&result)) {
    fuzz::require(help->text.rfind("Usage: ", 0) == 0, "the help starts with the usage line");
    return;
  }
  const auto& [accepted, warnings, notices] = std::get<ParsedOptions>(result);
  const RunnerOptions* options = &accepted;
  fuzz::require(warnings.size() == (options->logfile ? 1u : 0u), "only --logfile warns");
  fuzz::require(notices.size() <= 2, "at most the two shuffle settings are noticed");
  fuzz::require(is_subsequence(options->filters, words), "filters are words, in their order");
  fuzz::require(!options->test_threads || *options->test_threads > 0, "at least one thread");
  fuzz::require(!options->test_threads || !options->threads_setting,
                "the setting is not read when --test-threads is given");
  fuzz::require(!options->threads_setting || !options->threads_setting->count ||
                    *options->threads_setting->count > 0,
                "a valid thread setting is at least one thread");
  fuzz::require(options->run_tests || options->run_benchmarks, "something runs");
  if (options->time_options) {
    check_threshold(options->time_options->unit);
    check_threshold(options->time_options->integration);
    check_threshold(options->time_options->doctest);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const std::size_t nul = input.find('\0');
  std::vector<std::string> args;
  if (!input.empty()) args = split(input.substr(0, nul), '\n');
  const EnvLookup env =
      environment_of(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

  const ParseResult without_settings =
      parse_options(args, [](const char*) -> std::optional<std::string> { return std::nullopt; });
  fuzz::require(!std::holds_alternative<SettingError>(without_settings),
                "only a setting makes a setting error");
  check_result(without_settings, args,
               [](const char*) -> std::optional<std::string> { return std::nullopt; });
  check_result(parse_options(args, env), args, env);
  return 0;
}

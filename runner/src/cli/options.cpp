/*
 * Parses a command line in two stages: the words are scanned into ScannedWords, then
 * build_options() turns them and the environment settings into RunnerOptions. Each step returns an
 * optional error, and the first one ends the parse, so the order of the steps decides which of
 * several mistakes the user sees. The unstable gate is settled early because later steps take its
 * result. Command-line mistakes become OptionsError, while malformed environment settings become
 * SettingError.
 */
#include "cli/options.h"

#include <atomic>
#include <span>
#include <string_view>
#include <utility>

#include "cli/engine_protocol.h"
#include "cli/numbers.h"
#include "cli/scan.h"
#include "engine/runner_options.h"
#include "platform/env.h"
#include "util/text.h"

namespace runner {
namespace {

// Stops at the first failed check; the text is what the user reads after "error: ".
using Check = std::optional<std::string>;

// `what` is the kind of thing refused, such as "flag", "option" or "format", and follows the
// quoted name in the message.
std::string unstable_only(std::string_view name, std::string_view what) {
  return "The \"" + std::string(name) + "\" " + std::string(what) +
         " is only accepted by unstable builds of the runner (" + ENV_UNSTABLE +
         " set) with -Z unstable-options";
}

// One gate for the whole process. It is atomic, so opening it on one thread while another parses
// is not a data race.
std::atomic<bool> unstable_options_allowed{false};

// -Z: accepted only with the unstable-mode setting and only with the one known value. A program
// that opened the gate itself needs neither, but a -Z it is given must still make sense.
Check check_unstable(const ScannedWords& words, const EnvLookup& env, UnstableGate gate,
                     bool& unstable) {
  // `unstable` is an output and is set on every path. With an open gate it is true even when no -Z
  // is given.
  unstable = gate == UnstableGate::open;
  std::optional<std::string> value = words.value(OptionId::unstable);
  if (!value) return std::nullopt;
  if (gate == UnstableGate::open) {
    if (*value != "unstable-options") return "Unrecognized option to `Z`";
    return std::nullopt;
  }
  // Only presence counts: the setting enables -Z even when it is empty or "0". It is checked
  // before the value, so an unknown -Z value without the setting gets this message.
  if (!env(ENV_UNSTABLE)) {
    return std::string("the option `Z` is only accepted by unstable builds of the runner (") +
           ENV_UNSTABLE + " set)";
  }
  if (*value != "unstable-options") return "Unrecognized option to `Z`";
  unstable = true;
  return std::nullopt;
}

Check check_unstable_flags(const ScannedWords& words) {
  // The order decides which flag the error names when several are given. Shuffling and the
  // unstable formats are missing here because apply_shuffle() and apply_format() check them
  // themselves.
  constexpr OptionId UNSTABLE_FLAGS[] = {OptionId::force_run_in_process,
                                         OptionId::exclude_should_panic, OptionId::fail_fast,
                                         OptionId::report_time, OptionId::ensure_time};
  for (OptionId id : UNSTABLE_FLAGS) {
    if (words.given(id)) {
      // Indexes the table by the enumerator's value, so option_table() must keep its entries in
      // the order of OptionId.
      return unstable_only(option_table()[static_cast<std::size_t>(id)].long_name, "flag");
    }
  }
  return std::nullopt;
}

Check apply_shuffle(const ScannedWords& words, bool unstable, RunnerOptions& options) {
  if (words.given(OptionId::shuffle)) {
    if (!unstable) return unstable_only("shuffle", "flag");
    options.shuffle = true;
  }
  // A seed given alone is stored without turning `shuffle` on here.
  if (std::optional<std::string> seed = words.value(OptionId::shuffle_seed)) {
    if (!unstable) return unstable_only("shuffle-seed", "option");
    auto parsed = parse_unsigned(*seed);
    if (const auto* error = std::get_if<NumberError>(&parsed)) {
      return "argument for --shuffle-seed must be a number (error: " +
             std::string(error_text(*error)) + ")";
    }
    options.shuffle_seed = std::get<std::uint64_t>(parsed);
  }
  return std::nullopt;
}

// The shuffle settings count only with unstable options enabled, each only where its option
// is not given (and is then not even read). Without them a shuffle setting is not silently
// dropped: a notice says that it has no effect.
std::optional<SettingError> apply_shuffle_settings(const ScannedWords& words, const EnvLookup& env,
                                                   bool unstable, RunnerOptions& options,
                                                   std::vector<std::string>& notices) {
  if (!unstable) {
    for (const char* name : {ENV_SHUFFLE, ENV_SHUFFLE_SEED}) {
      // Presence alone triggers the notice, so a shuffle setting of "0" is reported too.
      if (!env(name)) continue;
      notices.push_back(std::string("warning: ") + name +
                        " has no effect: this program does not accept unstable options (set " +
                        ENV_UNSTABLE + " and pass -Z unstable-options)");
    }
    return std::nullopt;
  }
  // Assigned only when the flag is absent; otherwise an unset variable would undo the `true` that
  // apply_shuffle() stored.
  if (!words.given(OptionId::shuffle)) options.shuffle = env_flag(env, ENV_SHUFFLE);
  if (!words.given(OptionId::shuffle_seed)) {
    SettingResult<std::optional<std::uint64_t>> seed = read_shuffle_seed(env);
    if (auto* error = std::get_if<SettingError>(&seed)) return std::move(*error);
    options.shuffle_seed = std::get<std::optional<std::uint64_t>>(seed);
  }
  return std::nullopt;
}

// With neither option given, ignored_mode keeps its default.
Check apply_ignored(const ScannedWords& words, RunnerOptions& options) {
  bool include = words.given(OptionId::include_ignored);
  bool only = words.given(OptionId::ignored);
  if (include && only) return "the options --include-ignored and --ignored are mutually exclusive";
  if (include) options.ignored_mode = RunIgnored::include;
  if (only) options.ignored_mode = RunIgnored::only;
  return std::nullopt;
}

// --test-threads, else the setting (read only then; a malformed one is kept, not rejected).
Check apply_test_threads(const ScannedWords& words, const EnvLookup& env, RunnerOptions& options) {
  std::optional<std::string> value = words.value(OptionId::test_threads);
  if (!value) {
    options.threads_setting = read_threads_setting(env);
    return std::nullopt;
  }
  // The SIZE_MAX bound makes the cast below exact. Zero parses as a valid number, so it needs a
  // check of its own.
  auto parsed = parse_unsigned(*value, SIZE_MAX);
  if (const auto* error = std::get_if<NumberError>(&parsed)) {
    return "argument for --test-threads must be a number > 0 (error: " +
           std::string(error_text(*error)) + ")";
  }
  auto count = static_cast<std::size_t>(std::get<std::uint64_t>(parsed));
  if (count == 0) return "argument for --test-threads must not be 0";
  options.test_threads = count;
  return std::nullopt;
}

Check apply_color(const ScannedWords& words, RunnerOptions& options) {
  std::optional<std::string> value = words.value(OptionId::color);
  if (!value || *value == "auto") {
    options.color = ColorConfig::auto_color;
  } else if (*value == "always") {
    options.color = ColorConfig::always;
  } else if (*value == "never") {
    options.color = ColorConfig::never;
  } else {
    return "argument for --color must be auto, always, or never (was " + lossy_utf8(*value) + ")";
  }
  return std::nullopt;
}

Check apply_format(const ScannedWords& words, bool unstable, RunnerOptions& options) {
  std::optional<std::string> value = words.value(OptionId::format);
  if (!value) {
    // --quiet matters only when --format is absent: --quiet with --format=pretty gives the pretty
    // output.
    options.format = words.given(OptionId::quiet) ? OutputFormat::terse : OutputFormat::pretty;
  } else if (*value == "pretty") {
    options.format = OutputFormat::pretty;
  } else if (*value == "terse") {
    options.format = OutputFormat::terse;
  } else if (*value == "json" || *value == "junit") {
    if (!unstable) return unstable_only(*value, "format");
    options.format = *value == "json" ? OutputFormat::json : OutputFormat::junit;
  } else {
    return "argument for --format must be pretty, terse, json or junit (was " + lossy_utf8(*value) +
           ")";
  }
  return std::nullopt;
}

// The options that need no check.
void apply_plain(const ScannedWords& words, RunnerOptions& options) {
  options.list = words.given(OptionId::list);
  options.filters = words.filters;
  options.filter_exact = words.given(OptionId::exact);
  options.skip = words.of(OptionId::skip).values;
  options.exclude_should_panic = words.given(OptionId::exclude_should_panic);
  options.force_run_in_process = words.given(OptionId::force_run_in_process);
  options.fail_fast = words.given(OptionId::fail_fast);
  options.run_benchmarks = words.given(OptionId::bench);
  // Tests are left out only when --bench is given without --test. Neither flag runs tests alone,
  // and both flags run tests and benchmarks.
  options.run_tests = !options.run_benchmarks || words.given(OptionId::test);
  options.logfile = words.value(OptionId::logfile);
  options.show_output = words.given(OptionId::show_output);
}

// The checks and settings that follow a successful scan, in the order their errors take
// precedence.
ParseResult build_options(const ScannedWords& words, const EnvLookup& env, UnstableGate gate) {
  RunnerOptions options;
  std::vector<std::string> notices;
  apply_plain(words, options);
  bool unstable = false;
  if (Check error = check_unstable(words, env, gate, unstable)) return OptionsError{*error};
  // Must follow check_unstable(), which sets `unstable`.
  if (!unstable) {
    if (Check error = check_unstable_flags(words)) return OptionsError{*error};
  }
  bool report_time = words.given(OptionId::report_time);
  bool ensure_time = words.given(OptionId::ensure_time);
  // The thresholds are read only when one of the two flags asks for them, so a malformed one does
  // not disturb other runs. Only --ensure-time makes an exceeded threshold an error.
  if (report_time || ensure_time) {
    SettingResult<TimeOptions> time = read_time_options(env, ensure_time);
    if (auto* error = std::get_if<SettingError>(&time)) return std::move(*error);
    options.time_options = std::get<TimeOptions>(time);
  }
  if (Check error = apply_shuffle(words, unstable, options)) return OptionsError{*error};
  if (std::optional<SettingError> error =
          apply_shuffle_settings(words, env, unstable, options, notices)) {
    return std::move(*error);
  }
  if (Check error = apply_ignored(words, options)) return OptionsError{*error};
  // Any one source is enough: a setting of "0" does not cancel the flag.
  options.no_capture = words.given(OptionId::no_capture) || words.given(OptionId::nocapture) ||
                       env_flag(env, ENV_NOCAPTURE);
  if (Check error = apply_test_threads(words, env, options)) return OptionsError{*error};
  if (Check error = apply_color(words, options)) return OptionsError{*error};
  if (Check error = apply_format(words, unstable, options)) return OptionsError{*error};
  options.min_stack = read_min_stack(env);
  // Has to come after apply_plain(), because the engine's filter replaces the command line's
  // filters stored there. Being last, its errors show only when everything before was accepted.
  if (std::optional<SettingError> error = apply_engine_protocol(env, options)) {
    return std::move(*error);
  }

  // `options` is moved from here on, so the log file check below reads `parsed.options`.
  ParsedOptions parsed{std::move(options), {}, std::move(notices)};
  // The warning has no line end: the report's first output continues the line.
  if (parsed.options.logfile) parsed.warnings.emplace_back("warning: `--logfile` is deprecated");
  return parsed;
}

}  // namespace

// Affects only parses that ask for the gate afterwards, so a program must call it before its
// command line is parsed. Nothing here closes the gate again.
void allow_unstable_options() {
  unstable_options_allowed = true;
}

UnstableGate program_unstable_gate() {
  return unstable_options_allowed ? UnstableGate::open : UnstableGate::by_setting;
}

// Reads the gate at the time of the call and hands it on with the process's environment.
ParseResult parse_options(const std::vector<std::string>& args) {
  return parse_options(args, process_environment(), program_unstable_gate());
}

ParseResult parse_options(const std::vector<std::string>& args, const EnvLookup& env,
                          UnstableGate gate) {
  // An empty `args` still gives the usage line a name to show.
  std::string program = args.empty() ? "..." : args.front();
  std::span<const std::string> words(args);
  // subspan(1) on an empty span is undefined, hence the guard.
  if (!words.empty()) words = words.subspan(1);

  ScanResult scan = scan_words(words);
  if (scan.error) return OptionsError{*scan.error};
  if (std::optional<std::string> error = duplicate_error(scan.words)) return OptionsError{*error};
  // Help comes after the scan and duplicate errors but before any value is checked or setting
  // read: --help with --color=purple prints the help, and a malformed environment setting cannot
  // block it.
  if (scan.words.given(OptionId::help)) return HelpRequested{help_text(program)};
  return build_options(scan.words, env, gate);
}

}  // namespace runner

// The command-line parser: words and environment settings in, options or an error text out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "engine/runner_options.h"
#include "support/golden.h"
#include "support/run_program.h"

namespace runner {
namespace {

using Words = std::vector<std::string>;
using Env = std::map<std::string, std::string>;

EnvLookup lookup_in(const Env& env) {
  return [env](const char* name) -> std::optional<std::string> {
    auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  };
}

ParseResult parse(const Words& words, const Env& env = {}) {
  Words args{"prog"};
  args.insert(args.end(), words.begin(), words.end());
  return parse_options(args, lookup_in(env));
}

// The options of an accepted command line, or nullptr.
const RunnerOptions* accepted(const ParseResult& result) {
  const auto* parsed = std::get_if<ParsedOptions>(&result);
  return parsed ? &parsed->options : nullptr;
}

// Sets a variable of the process's own environment for the life of the guard.
class ProcessSetting {
 public:
  ProcessSetting(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    put(value);
  }
  ~ProcessSetting() { put(old_ ? old_->c_str() : nullptr); }
  ProcessSetting(const ProcessSetting&) = delete;
  ProcessSetting& operator=(const ProcessSetting&) = delete;

 private:
  void put(const char* value) {
#ifdef _WIN32
    _putenv_s(name_, value ? value : "");
#else
    if (value) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
#endif
  }
  const char* name_;
  std::optional<std::string> old_;
};

std::string joined(const Words& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

std::string describe(const std::optional<TimeOptions>& time) {
  if (!time) return "none";
  std::ostringstream out;
  out << "excess=" << time->error_on_excess;
  for (const TimeThreshold& t : {time->unit, time->integration, time->doctest}) {
    out << " " << t.warn.count() << "/" << t.critical.count();
  }
  return out.str();
}

std::string describe(const std::optional<ThreadsSetting>& setting) {
  if (!setting) return "<none>";
  return "`" + setting->text + "` " + (setting->count ? std::to_string(*setting->count) : "bad");
}

// Every field, so that a mismatch shows which one differs.
std::string describe(const RunnerOptions& o) {
  std::ostringstream out;
  out << "list=" << o.list << "\nfilters=[" << joined(o.filters) << "]\nexact=" << o.filter_exact
      << "\nskip=[" << joined(o.skip) << "]\nignored=" << static_cast<int>(o.ignored_mode)
      << "\nexclude_should_panic=" << o.exclude_should_panic << "\nrun_tests=" << o.run_tests
      << "\nrun_benchmarks=" << o.run_benchmarks << "\nlogfile=" << o.logfile.value_or("<none>")
      << "\nno_capture=" << o.no_capture << "\ncolor=" << static_cast<int>(o.color)
      << "\nformat=" << static_cast<int>(o.format) << "\nshuffle=" << o.shuffle
      << "\nseed=" << (o.shuffle_seed ? std::to_string(*o.shuffle_seed) : "<none>")
      << "\nthreads=" << (o.test_threads ? std::to_string(*o.test_threads) : "<none>")
      << "\nthreads_setting=" << describe(o.threads_setting)
      << "\nmin_stack=" << (o.min_stack ? std::to_string(*o.min_stack) : "<none>")
      << "\ntime=" << describe(o.time_options) << "\nshow_output=" << o.show_output
      << "\nfail_fast=" << o.fail_fast << "\nforce_run_in_process=" << o.force_run_in_process;
  return out.str();
}

const Env UNSTABLE{{"TESTRUN_UNSTABLE", "1"}};

std::string unstable_only(const std::string& name, const std::string& what) {
  return "The \"" + name + "\" " + what +
         " is only accepted by unstable builds of the runner (TESTRUN_UNSTABLE set) with -Z "
         "unstable-options";
}

// ---- rejections -------------------------------------------------------------------------

struct RejectCase {
  Words words;
  Env env;
  std::string error;
};

TEST(ParseOptions, RejectsWithExactTexts) {
  const std::string threads_nan = "argument for --test-threads must be a number > 0 (error: ";
  const std::vector<RejectCase> cases = {
      {{"--test-threads", "0"}, {}, "argument for --test-threads must not be 0"},
      {{"--test-threads=+0"}, {}, "argument for --test-threads must not be 0"},
      {{"--test-threads=abc"}, {}, threads_nan + "invalid digit found in string)"},
      {{"--test-threads="}, {}, threads_nan + "cannot parse integer from empty string)"},
      {{"--test-threads", "+"}, {}, threads_nan + "invalid digit found in string)"},
      {{"--test-threads", "-3"}, {}, threads_nan + "invalid digit found in string)"},
      {{"--test-threads", " 3"}, {}, threads_nan + "invalid digit found in string)"},
      {{"--test-threads", "99999999999999999999"},
       {},
       threads_nan + "number too large to fit in target type)"},
      // The first fault met left to right decides the reason.
      {{"--test-threads", "99999999999999999999x"},
       {},
       threads_nan + "number too large to fit in target type)"},
      {{"--test-threads"}, {}, "Argument to option 'test-threads' missing"},
      {{"--test-threads", "--list"}, {}, threads_nan + "invalid digit found in string)"},
      {{"--skip"}, {}, "Argument to option 'skip' missing"},
      {{"-Z"}, {}, "Argument to option 'Z' missing"},
      {{"-qZ"}, {}, "Argument to option 'Z' missing"},
      {{"--list=yes"}, {}, "Option 'list' does not take an argument"},
      {{"--list="}, {}, "Option 'list' does not take an argument"},
      {{"--h=1"}, {}, "Option 'h' does not take an argument"},
      {{"--bogus"}, {}, "Unrecognized option: 'bogus'"},
      {{"--bogus=3"}, {}, "Unrecognized option: 'bogus'"},
      {{"--lis"}, {}, "Unrecognized option: 'lis'"},
      {{"--LIST"}, {}, "Unrecognized option: 'LIST'"},
      {{"--x"}, {}, "Unrecognized option: 'x'"},
      {{"--=x"}, {}, "Unrecognized option: ''"},
      {{"-x"}, {}, "Unrecognized option: 'x'"},
      {{"-qx"}, {}, "Unrecognized option: 'x'"},
      {{"-q=x"}, {}, "Unrecognized option: '='"},
      {{"-\xC3\xA9"}, {}, "Unrecognized option: '\xC3\xA9'"},
      {{"--bo\xFFgus"}, {}, "Unrecognized option: 'bo\xEF\xBF\xBDgus'"},
      // Scanning stops at the first error, before duplicates are looked at.
      {{"--exact", "--exact", "--bogus", "--list=1"}, {}, "Unrecognized option: 'bogus'"},
      {{"--exact", "--exact"}, {}, "Option 'exact' given more than once"},
      {{"-q", "--quiet"}, {}, "Option 'quiet' given more than once"},
      {{"-qq"}, {}, "Option 'quiet' given more than once"},
      {{"--help", "-h"}, {}, "Option 'help' given more than once"},
      {{"--nocapture", "--nocapture"}, {}, "Option 'nocapture' given more than once"},
      {{"-Za", "-Zb"}, {}, "Option 'Z' given more than once"},
      {{"--color", "never", "--color", "never"}, {}, "Option 'color' given more than once"},
      // Duplicates are reported in table order: --list stands before --exact.
      {{"--exact", "--exact", "--list", "--list"}, {}, "Option 'list' given more than once"},
      {{"--format", "json"}, {}, unstable_only("json", "format")},
      {{"--format=junit"}, {}, unstable_only("junit", "format")},
      {{"-Z", "unstable-options", "--format", "json"},
       {},
       "the option `Z` is only accepted by unstable builds of the runner (TESTRUN_UNSTABLE set)"},
      {{"-Z", "unstable"}, UNSTABLE, "Unrecognized option to `Z`"},
      {{"--format", "xml"},
       {},
       "argument for --format must be pretty, terse, json or junit (was xml)"},
      {{"--format", "Pretty"},
       {},
       "argument for --format must be pretty, terse, json or junit (was Pretty)"},
      {{"--format", ""}, {}, "argument for --format must be pretty, terse, json or junit (was )"},
      {{"--color", "sometimes"},
       {},
       "argument for --color must be auto, always, or never (was sometimes)"},
      {{"--color", "\xFF"},
       {},
       "argument for --color must be auto, always, or never (was \xEF\xBF\xBD)"},
      {{"--include-ignored", "--ignored"},
       {},
       "the options --include-ignored and --ignored are mutually exclusive"},
      {{"--force-run-in-process"}, {}, unstable_only("force-run-in-process", "flag")},
      {{"--exclude-should-panic"}, {}, unstable_only("exclude-should-panic", "flag")},
      {{"--fail-fast"}, {}, unstable_only("fail-fast", "flag")},
      {{"--report-time"}, {}, unstable_only("report-time", "flag")},
      {{"--ensure-time"}, {}, unstable_only("ensure-time", "flag")},
      {{"--shuffle"}, {}, unstable_only("shuffle", "flag")},
      {{"--shuffle-seed", "1"}, {}, unstable_only("shuffle-seed", "option")},
      // The unstable mode alone does not enable them; -Z unstable-options does.
      {{"--fail-fast"}, UNSTABLE, unstable_only("fail-fast", "flag")},
      {{"-Zunstable-options", "--shuffle-seed", "x"},
       UNSTABLE,
       "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
      {{"-Zunstable-options", "--shuffle-seed="},
       UNSTABLE,
       "argument for --shuffle-seed must be a number (error: cannot parse integer from empty "
       "string)"},
      {{"-Zunstable-options", "--shuffle-seed", "18446744073709551616"},
       UNSTABLE,
       "argument for --shuffle-seed must be a number (error: number too large to fit in target "
       "type)"},
  };
  for (const RejectCase& c : cases) {
    ParseResult result = parse(c.words, c.env);
    const auto* error = std::get_if<OptionsError>(&result);
    ASSERT_NE(error, nullptr) << "accepted: " << joined(c.words);
    EXPECT_EQ(error->text, c.error) << "words: " << joined(c.words);
  }
}

TEST(ParseOptions, FirstFailingCheckWins) {
  const std::vector<RejectCase> cases = {
      // -Z is checked before the unstable flags, and those in table order.
      {{"--fail-fast", "-Z", "x"},
       {},
       "the option `Z` is only accepted by unstable builds of "
       "the runner (TESTRUN_UNSTABLE set)"},
      {{"--ensure-time", "--fail-fast", "--force-run-in-process"},
       {},
       unstable_only("force-run-in-process", "flag")},
      {{"--ensure-time", "--report-time"}, {}, unstable_only("report-time", "flag")},
      {{"--format", "json", "--shuffle"}, {}, unstable_only("shuffle", "flag")},
      {{"--shuffle-seed", "x", "--include-ignored", "--ignored"},
       {},
       unstable_only("shuffle-seed", "option")},
      {{"--test-threads", "0", "--include-ignored", "--ignored"},
       {},
       "the options --include-ignored and --ignored are mutually exclusive"},
      {{"--format", "xml", "--color", "x", "--test-threads", "0"},
       {},
       "argument for --test-threads must not be 0"},
      {{"--format", "xml", "--color", "x"},
       {},
       "argument for --color must be auto, always, or never (was x)"},
  };
  for (const RejectCase& c : cases) {
    ParseResult result = parse(c.words, c.env);
    const auto* error = std::get_if<OptionsError>(&result);
    ASSERT_NE(error, nullptr) << "accepted: " << joined(c.words);
    EXPECT_EQ(error->text, c.error) << "words: " << joined(c.words);
  }
}

// ---- accepted command lines -------------------------------------------------------------

struct AcceptCase {
  Words words;
  Env env;
  std::function<void(RunnerOptions&)> expect;  // applied to the defaults
};

TEST(ParseOptions, AcceptsAndSetsFields) {
  using namespace std::chrono_literals;
  using O = RunnerOptions;
  const std::vector<AcceptCase> cases = {
      {{}, {}, [](O&) {}},
      {{"--test-threads", "+3"}, {}, [](O& o) { o.test_threads = 3; }},
      {{"--test-threads=12"}, {}, [](O& o) { o.test_threads = 12; }},
      {{"--skip", "a", "--skip=b", "--skip", ""},
       {},
       [](O& o) {
         o.skip = {"a", "b", ""};
       }},
      {{"--skip", "--exact"}, {}, [](O& o) { o.skip = {"--exact"}; }},
      {{"native_deliver", "--", "--exact", "-q"},
       {},
       [](O& o) {
         o.filters = {"native_deliver", "--exact", "-q"};
       }},
      {{"--", "--"}, {}, [](O& o) { o.filters = {"--"}; }},
      {{"-", "a", "--list", "b"},
       {},
       [](O& o) {
         o.filters = {"-", "a", "b"};
         o.list = true;
       }},
      {{"\xFF\xFE", "--skip", "\xC0"},
       {},
       [](O& o) {
         o.filters = {"\xFF\xFE"};
         o.skip = {"\xC0"};
       }},
      {{"--exact", "--show-output", "--test"},
       {},
       [](O& o) { o.filter_exact = o.show_output = true; }},
      {{"-q"}, {}, [](O& o) { o.format = OutputFormat::terse; }},
      {{"--quiet"}, {}, [](O& o) { o.format = OutputFormat::terse; }},
      {{"--q"}, {}, [](O& o) { o.format = OutputFormat::terse; }},
      {{"-q", "--format", "pretty"}, {}, [](O&) {}},
      {{"--format=terse"}, {}, [](O& o) { o.format = OutputFormat::terse; }},
      {{"--color", "always"}, {}, [](O& o) { o.color = ColorConfig::always; }},
      {{"--color=never"}, {}, [](O& o) { o.color = ColorConfig::never; }},
      {{"--color", "auto"}, {}, [](O&) {}},
      {{"--include-ignored"}, {}, [](O& o) { o.ignored_mode = RunIgnored::include; }},
      {{"--ignored"}, {}, [](O& o) { o.ignored_mode = RunIgnored::only; }},
      {{"--bench"},
       {},
       [](O& o) {
         o.run_benchmarks = true;
         o.run_tests = false;
       }},
      {{"--test", "--bench"}, {}, [](O& o) { o.run_benchmarks = true; }},
      {{"--no-capture"}, {}, [](O& o) { o.no_capture = true; }},
      {{"--nocapture"}, {}, [](O& o) { o.no_capture = true; }},
      {{"--nocapture", "--no-capture"}, {}, [](O& o) { o.no_capture = true; }},
      {{}, {{"TESTRUN_NOCAPTURE", ""}}, [](O& o) { o.no_capture = true; }},
      {{}, {{"TESTRUN_NOCAPTURE", "1"}}, [](O& o) { o.no_capture = true; }},
      {{}, {{"TESTRUN_NOCAPTURE", "0"}}, [](O&) {}},
      {{}, {{"TESTRUN_NOCAPTURE", "00"}}, [](O& o) { o.no_capture = true; }},
      {{"-Z", "unstable-options", "--format", "json"},
       UNSTABLE,
       [](O& o) { o.format = OutputFormat::json; }},
      {{"-Zunstable-options", "--format=junit"},
       UNSTABLE,
       [](O& o) { o.format = OutputFormat::junit; }},
      // An empty value counts as set.
      {{"--Z=unstable-options", "--fail-fast"},
       {{"TESTRUN_UNSTABLE", ""}},
       [](O& o) { o.fail_fast = true; }},
      {{"-qZ", "unstable-options", "--force-run-in-process", "--exclude-should-panic"},
       UNSTABLE,
       [](O& o) {
         o.format = OutputFormat::terse;
         o.force_run_in_process = o.exclude_should_panic = true;
       }},
      {{"-Zunstable-options", "--shuffle"}, UNSTABLE, [](O& o) { o.shuffle = true; }},
      {{"-Zunstable-options", "--shuffle-seed", "+42"},
       UNSTABLE,
       [](O& o) { o.shuffle_seed = 42; }},
      {{"-Zunstable-options", "--shuffle-seed=18446744073709551615"},
       UNSTABLE,
       [](O& o) { o.shuffle_seed = UINT64_MAX; }},
      // The shuffle settings count only with unstable options enabled.
      {{}, {{"TESTRUN_SHUFFLE", "1"}, {"TESTRUN_SHUFFLE_SEED", "x"}}, [](O&) {}},
      {{"-Zunstable-options"},
       {{"TESTRUN_UNSTABLE", "1"}, {"TESTRUN_SHUFFLE", "yes"}, {"TESTRUN_SHUFFLE_SEED", "7"}},
       [](O& o) {
         o.shuffle = true;
         o.shuffle_seed = 7;
       }},
      {{"-Zunstable-options"}, {{"TESTRUN_UNSTABLE", "1"}, {"TESTRUN_SHUFFLE", "0"}}, [](O&) {}},
      // An option wins over its setting, which is then not even read.
      {{"-Zunstable-options", "--shuffle-seed", "9"},
       {{"TESTRUN_UNSTABLE", "1"}, {"TESTRUN_SHUFFLE_SEED", "bad"}},
       [](O& o) { o.shuffle_seed = 9; }},
      {{"-Zunstable-options", "--report-time"}, UNSTABLE, [](O& o) { o.time_options.emplace(); }},
      {{"-Zunstable-options", "--ensure-time"},
       UNSTABLE,
       [](O& o) { o.time_options.emplace().error_on_excess = true; }},
      {{"-Zunstable-options", "--report-time"},
       {{"TESTRUN_UNSTABLE", "1"},
        {"TESTRUN_TIME_UNIT", "10,20"},
        {"TESTRUN_TIME_INTEGRATION", "+5,5"},
        {"TESTRUN_TIME_DOCTEST", "0,18446744073709551615"}},
       [](O& o) {
         TimeOptions& t = o.time_options.emplace();
         t.unit = {10ms, 20ms};
         t.integration = {5ms, 5ms};
         t.doctest = {0ms, std::chrono::nanoseconds::max()};
       }},
      // Time settings are read only when times are reported.
      {{}, {{"TESTRUN_TIME_UNIT", "bad"}}, [](O&) {}},
  };
  for (const AcceptCase& c : cases) {
    ParseResult result = parse(c.words, c.env);
    const RunnerOptions* options = accepted(result);
    const auto* error = std::get_if<OptionsError>(&result);
    ASSERT_NE(options, nullptr) << "words: " << joined(c.words)
                                << (error ? " error: " + error->text : std::string());
    RunnerOptions expected;
    c.expect(expected);
    EXPECT_EQ(describe(*options), describe(expected)) << "words: " << joined(c.words);
  }
}

TEST(ParseOptions, NoWordsAtAllGiveTheDefaults) {
  ParseResult result = parse_options({}, lookup_in({}));
  ASSERT_NE(accepted(result), nullptr);
  EXPECT_EQ(describe(*accepted(result)), describe(RunnerOptions{}));
  EXPECT_TRUE(std::get<ParsedOptions>(result).warnings.empty());
}

// The parser prints nothing; runner_main prints the warning as it is.
TEST(ParseOptions, LogfileWarnsWithoutLineEnd) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ParseResult result = parse({"--logfile", "run.log"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const auto* parsed = std::get_if<ParsedOptions>(&result);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->options.logfile, "run.log");
  EXPECT_EQ(parsed->warnings, Words{"warning: `--logfile` is deprecated"});
}

TEST(ParseOptions, RejectedLogfileGivesNoWarning) {
  testing::internal::CaptureStdout();
  ParseResult result = parse({"--logfile", "run.log", "--color", "x"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(std::holds_alternative<OptionsError>(result));
}

TEST(ParseOptions, AcceptedWithoutLogfileGivesNoWarning) {
  for (const Words& words : {Words{}, Words{"--list"}, Words{"-q", "--exact", "a"}}) {
    ParseResult result = parse(words);
    ASSERT_TRUE(std::holds_alternative<ParsedOptions>(result)) << joined(words);
    EXPECT_TRUE(std::get<ParsedOptions>(result).warnings.empty()) << joined(words);
  }
}

// ---- help ---------------------------------------------------------------------------------

// The help is returned, not printed; it wins over value checks and unstable checks.
TEST(ParseOptions, HelpComesBeforeValueChecksAndUnstableChecks) {
  const std::vector<Words> cases = {
      {"--help"},
      {"-h"},
      {"--h"},
      {"-qh"},
      {"--help", "--format", "xml"},
      {"--format=json", "--fail-fast", "-Z", "x", "--test-threads=0", "-h"},
  };
  for (const Words& words : cases) {
    testing::internal::CaptureStdout();
    ParseResult result = parse(words);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << joined(words);
    const auto* help = std::get_if<HelpRequested>(&result);
    ASSERT_NE(help, nullptr) << joined(words);
    EXPECT_EQ(help->text, help_text("prog")) << joined(words);
  }
}

TEST(HelpText, MatchesTheExpectedTextWhole) {
  EXPECT_TRUE(runner_test::matches_golden(help_text("prog"), "help.txt"));
}

TEST(HelpText, UsageLineNamesTheProgramAsInvoked) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"./bin/native_corvel", "Usage: ./bin/native_corvel [OPTIONS] [FILTERS...]\n"},
      {"...", "Usage: ... [OPTIONS] [FILTERS...]\n"},
      {"run\xFF", "Usage: run\xEF\xBF\xBD [OPTIONS] [FILTERS...]\n"},
  };
  for (const auto& [program, usage] : cases) {
    EXPECT_EQ(help_text(program).substr(0, usage.size()), usage);
  }
}

// ---- fatal environment settings -----------------------------------------------------------
// They come back as data (SettingError); runner_main reports them as fatal errors.

struct FatalCase {
  Words words;
  Env env;
  std::string message;
};

TEST(ParseOptions, MalformedSettingsAreFatal) {
  const Words report = {"-Zunstable-options", "--report-time"};
  auto with_unstable = [](Env env) {
    env["TESTRUN_UNSTABLE"] = "1";
    return env;
  };
  const std::vector<FatalCase> cases = {
      {report, with_unstable({{"TESTRUN_TIME_UNIT", "10"}}),
       "Duration variable TESTRUN_TIME_UNIT expected to have 2 numbers separated by comma, but "
       "got 10"},
      {report, with_unstable({{"TESTRUN_TIME_UNIT", "a,b"}}),
       "Duration value in variable TESTRUN_TIME_UNIT is expected to be a number, but got a"},
      {report, with_unstable({{"TESTRUN_TIME_INTEGRATION", "10, 20"}}),
       "Duration value in variable TESTRUN_TIME_INTEGRATION is expected to be a number, but got "
       " 20"},
      {report, with_unstable({{"TESTRUN_TIME_DOCTEST", "10,20,30"}}),
       "Duration value in variable TESTRUN_TIME_DOCTEST is expected to be a number, but got "
       "20,30"},
      {report, with_unstable({{"TESTRUN_TIME_UNIT", ","}}),
       "Duration value in variable TESTRUN_TIME_UNIT is expected to be a number, but got "},
      {{"-Zunstable-options", "--ensure-time"},
       with_unstable({{"TESTRUN_TIME_UNIT", "30,20"}}),
       "Test execution warn time should be less or equal to the critical time"},
      {{"-Zunstable-options"},
       with_unstable({{"TESTRUN_SHUFFLE_SEED", "-1"}}),
       "TESTRUN_SHUFFLE_SEED is `-1`, should be a number."},
  };
  for (const FatalCase& c : cases) {
    testing::internal::CaptureStderr();
    ParseResult result = parse(c.words, c.env);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.message;
    const auto* error = std::get_if<SettingError>(&result);
    ASSERT_NE(error, nullptr) << "not fatal: " << c.message;
    EXPECT_EQ(error->message, c.message);
    // The report names the place the setting is checked.
    EXPECT_NE(std::string(error->where.file_name()).find("environment.cpp"), std::string::npos)
        << error->where.file_name();
  }
}

// A malformed setting is met where it is read, so it wins over the errors of later checks.
TEST(ParseOptions, MalformedSettingsTakeTheirPlaceAmongTheChecks) {
  const Env bad_time = {{"TESTRUN_UNSTABLE", "1"}, {"TESTRUN_TIME_UNIT", "x"}};
  ParseResult result = parse({"-Zunstable-options", "--report-time", "--color", "x"}, bad_time);
  EXPECT_TRUE(std::holds_alternative<SettingError>(result));
  // ... and loses to the errors of earlier ones.
  result = parse({"--report-time"}, bad_time);
  EXPECT_TRUE(std::holds_alternative<OptionsError>(result));
  const Env bad_seed = {{"TESTRUN_UNSTABLE", "1"}, {"TESTRUN_SHUFFLE_SEED", "x"}};
  result = parse({"-Zunstable-options", "--include-ignored", "--ignored"}, bad_seed);
  EXPECT_TRUE(std::holds_alternative<SettingError>(result));
  result = parse({"-Zunstable-options", "--shuffle-seed", "y"}, bad_seed);
  EXPECT_TRUE(std::holds_alternative<OptionsError>(result));
}

// ---- TESTRUN_THREADS and TESTRUN_MIN_STACK --------------------------------------------------

TEST(ParseOptions, ThreadsSettingIsReadIntoTheOptions) {
  const std::vector<std::pair<Env, std::string>> cases = {
      {{}, "<none>"},
      {{{"TESTRUN_THREADS", "4"}}, "`4` 4"},
      {{{"TESTRUN_THREADS", "+12"}}, "`+12` 12"},
      // Malformed values are kept with their text: they are fatal only where the count is used.
      {{{"TESTRUN_THREADS", "x"}}, "`x` bad"},
      {{{"TESTRUN_THREADS", "0"}}, "`0` bad"},
      {{{"TESTRUN_THREADS", ""}}, "`` bad"},
      {{{"TESTRUN_THREADS", "-1"}}, "`-1` bad"},
      {{{"TESTRUN_THREADS", "99999999999999999999"}}, "`99999999999999999999` bad"},
  };
  for (const auto& [env, expected] : cases) {
    for (const Words& words : {Words{}, Words{"--list"}}) {
      ParseResult result = parse(words, env);
      ASSERT_NE(accepted(result), nullptr) << expected;
      EXPECT_EQ(describe(accepted(result)->threads_setting), expected) << joined(words);
    }
  }
}

TEST(ParseOptions, TestThreadsOptionWinsAndTheSettingIsNotRead) {
  std::vector<std::string> looked_up;
  EnvLookup recording = [&looked_up](const char* name) -> std::optional<std::string> {
    looked_up.emplace_back(name);
    return std::string("x");
  };
  ParseResult result = parse_options({"prog", "--test-threads", "2"}, recording);
  ASSERT_NE(accepted(result), nullptr);
  EXPECT_EQ(accepted(result)->test_threads, 2u);
  EXPECT_FALSE(accepted(result)->threads_setting.has_value());
  EXPECT_EQ(std::count(looked_up.begin(), looked_up.end(), "TESTRUN_THREADS"), 0);

  looked_up.clear();
  result = parse_options({"prog"}, recording);
  ASSERT_NE(accepted(result), nullptr);
  EXPECT_EQ(describe(accepted(result)->threads_setting), "`x` bad");
  EXPECT_EQ(std::count(looked_up.begin(), looked_up.end(), "TESTRUN_THREADS"), 1);
}

// Every setting comes through the EnvLookup given, none from the process's environment.
TEST(ParseOptions, SettingsComeFromTheLookupNotTheProcess) {
  ProcessSetting threads("TESTRUN_THREADS", "x");
  ProcessSetting stack("TESTRUN_MIN_STACK", "4096");
  ProcessSetting nocapture("TESTRUN_NOCAPTURE", "1");
  ParseResult result = parse({});
  ASSERT_NE(accepted(result), nullptr);
  EXPECT_EQ(describe(*accepted(result)), describe(RunnerOptions{}));

  result = parse({}, {{"TESTRUN_THREADS", "3"}, {"TESTRUN_MIN_STACK", "8192"}});
  ASSERT_NE(accepted(result), nullptr);
  EXPECT_EQ(describe(accepted(result)->threads_setting), "`3` 3");
  EXPECT_EQ(accepted(result)->min_stack, 8192u);
}

TEST(ParseOptions, MinStackSettingIsDigitsOnly) {
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::size_t>>> cases = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"65536", 65536},
      {"0", 0},
      {"007", 7},
      {"9999999999999999999", static_cast<std::size_t>(9999999999999999999ull)},
      // More than 19 characters is too big, even with leading zeros.
      {"00000000000000000001", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"+5", std::nullopt},
      {"-5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5k", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    Env env;
    if (text) env["TESTRUN_MIN_STACK"] = *text;
    ParseResult result = parse({}, env);
    ASSERT_NE(accepted(result), nullptr);
    EXPECT_EQ(accepted(result)->min_stack, expected) << text.value_or("<absent>");
  }
}

}  // namespace
}  // namespace runner

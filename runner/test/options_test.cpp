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
#include "support/options_parsing.h"

namespace runner {
namespace {

using namespace options_testing;

// ---- rejections -------------------------------------------------------------------------

struct RejectCase {
  // An option that takes a value takes the next word whatever it looks like. That is why
  // `--test-threads --list` fails as a bad number, and only a last word without a follower is
  // reported as a missing argument.
  Words words;
  // The settings the parser is to see for this row. A variable that is absent here counts as
  // unset, which differs from one set to an empty value.
  Env env;
  std::string error;
};

// The rows follow the parser's stages: faults in single words, then options given twice, then
// unstable options, values and combinations. Just one error comes back per command line, so a row
// with several faults also fixes which stage speaks first. The texts are compared whole, so a
// change of wording in the parser has to be made here too.
TEST(ParseOptions, RejectsWithExactTexts) {
  // The opening that the faulty thread counts share; a row adds the reason and the closing
  // parenthesis. Zero is a number that was read correctly, so it has a text of its own, and "+0"
  // is treated like "0".
  const std::string threads_nan = "argument for --test-threads must be a number > 0 (error: ";
  // Letters behind a single dash form a cluster: in `-qx` the q is accepted and the x rejected,
  // and in `-q=x` the equals sign is itself taken for an option letter. Names are matched whole
  // and by case, so `--lis` and `--LIST` are unknown. An error text shows a two-byte UTF-8 letter
  // as one character and replaces an invalid byte, such as FF, by U+FFFD (EF BF BD).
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
    // A null pointer means that the result holds another alternative. The assertion ends the test
    // here, before the pointer is followed on the next line.
    ASSERT_NE(error, nullptr) << "accepted: " << joined(c.words);
    EXPECT_EQ(error->text, c.error) << "words: " << joined(c.words);
  }
}

// Each row breaks at least two rules, and the error returned shows which is checked first.
// Together they fix the order: the value of -Z, the unstable flags and options, the clash of
// --include-ignored with --ignored, then --test-threads, --color and --format. Moving a check in
// the parser changes what users see and fails here.
TEST(ParseOptions, FirstFailingCheckWins) {
  // The order of the words does not decide: `--ensure-time` comes first in the second row, yet
  // `force-run-in-process` is reported, since it stands earlier in the option table.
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
    // A row that is accepted stops the whole test, while a wrong text in the next check lets the
    // later rows still run.
    ASSERT_NE(error, nullptr) << "accepted: " << joined(c.words);
    EXPECT_EQ(error->text, c.error) << "words: " << joined(c.words);
  }
}

// ---- accepted command lines -------------------------------------------------------------

struct AcceptCase {
  // Given without the program's name, which parse_open puts in front before it calls the parser.
  Words words;
  Env env;
  std::function<void(RunnerOptions&)> expect;  // applied to the defaults
};

// A row states only how the result differs from the defaults, so an empty function claims that
// nothing changed. With `-q --format pretty` that means the explicit format wins over the quiet
// flag. TESTRUN_NOCAPTURE turns capturing off for any tested value but exactly "0": an empty value
// and "00" both count as on.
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
         // Repeating --skip adds to the list in the order given, unlike the options that may stand
         // only once. An empty value is kept as an entry.
         o.skip = {"a", "b", ""};
       }},
      {{"--skip", "--exact"}, {}, [](O& o) { o.skip = {"--exact"}; }},
      {{"native_deliver", "--", "--exact", "-q"},
       {},
       [](O& o) {
         // The first "--" is dropped and ends the options, so what follows is a filter even if it
         // looks like a flag. A second "--" is therefore a filter too, as the next row shows.
         o.filters = {"native_deliver", "--exact", "-q"};
       }},
      {{"--", "--"}, {}, [](O& o) { o.filters = {"--"}; }},
      {{"-", "a", "--list", "b"},
       {},
       [](O& o) {
         // A lone dash is a filter, not an empty cluster of option letters. Filters and options
         // may be mixed: `--list` between "a" and "b" neither takes "b" as its value nor ends the
         // filters.
         o.filters = {"-", "a", "b"};
         o.list = true;
       }},
      {{"\xFF\xFE", "--skip", "\xC0"},
       {},
       [](O& o) {
         // Filters and skips keep their bytes unchanged even when they are not valid UTF-8; only
         // error texts replace such bytes.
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
         // Asking for benchmarks alone switches the tests off. With `--test` beside it, in the
         // next row, run_tests keeps its default.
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
         // In the cluster `-qZ` the q sets the terse format, and the Z, being last, takes the next
         // word as its value.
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
         // "yes" switches shuffling on just as "1" does, while "0" in the row below leaves it off.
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
         // Starts from the default limits, then replaces the three pairs that the settings name.
         // The numbers are milliseconds: "10,20" becomes 10ms and 20ms.
         TimeOptions& t = o.time_options.emplace();
         t.unit = {10ms, 20ms};
         // A leading plus sign is accepted, and the two limits may be equal.
         t.integration = {5ms, 5ms};
         // The largest unsigned 64-bit count of milliseconds does not fit into nanoseconds, so the
         // limit is held at the greatest duration instead of wrapping round to a small or negative
         // one.
         t.doctest = {0ms, std::chrono::nanoseconds::max()};
       }},
      // Time settings are read only when times are reported.
      {{}, {{"TESTRUN_TIME_UNIT", "bad"}}, [](O&) {}},
  };
  for (const AcceptCase& c : cases) {
    ParseResult result = parse(c.words, c.env);
    const RunnerOptions* options = accepted(result);
    // Fetched only for the failure message below; it is null when the line was accepted, hence the
    // test before its text is used.
    const auto* error = std::get_if<OptionsError>(&result);
    ASSERT_NE(options, nullptr) << "words: " << joined(c.words)
                                << (error ? " error: " + error->text : std::string());
    RunnerOptions expected;
    c.expect(expected);
    // The options are compared through the text that describe gives, so a new field is covered
    // here only once describe writes it.
    EXPECT_EQ(describe(*options), describe(expected)) << "words: " << joined(c.words);
  }
}

TEST(ParseOptions, NoWordsAtAllGiveTheDefaults) {
  // The list lacks even the program's name, so the parser must not rely on a first word being
  // there.
  ParseResult result = parse_options({}, lookup_in({}));
  ASSERT_NE(accepted(result), nullptr);
  EXPECT_EQ(describe(*accepted(result)), describe(RunnerOptions{}));
  EXPECT_TRUE(std::get<ParsedOptions>(result).warnings.empty());
}

// The parser prints nothing; runner_main prints the warning as it is.
TEST(ParseOptions, LogfileWarnsWithoutLineEnd) {
  // Capturing has to start before the call and be ended by reading it back, since GoogleTest holds
  // one capture per stream at a time.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ParseResult result = parse({"--logfile", "run.log"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const auto* parsed = std::get_if<ParsedOptions>(&result);
  ASSERT_NE(parsed, nullptr);
  // The deprecated option still works: the warning comes beside the stored name, not in place of
  // it.
  EXPECT_EQ(parsed->options.logfile, "run.log");
  EXPECT_EQ(parsed->warnings, Words{"warning: `--logfile` is deprecated"});
}

// Warnings are a member of ParsedOptions, so a line rejected for its colour carries an error and
// no warning, even though --logfile itself was well formed.
TEST(ParseOptions, RejectedLogfileGivesNoWarning) {
  testing::internal::CaptureStdout();
  ParseResult result = parse({"--logfile", "run.log", "--color", "x"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(std::holds_alternative<OptionsError>(result));
}

TEST(ParseOptions, AcceptedWithoutLogfileGivesNoWarning) {
  for (const Words& words : {Words{}, Words{"--list"}, Words{"-q", "--exact", "a"}}) {
    ParseResult result = parse(words);
    // Checked first because std::get on the next line throws when the variant holds another
    // alternative.
    ASSERT_TRUE(std::holds_alternative<ParsedOptions>(result)) << joined(words);
    EXPECT_TRUE(std::get<ParsedOptions>(result).warnings.empty()) << joined(words);
  }
}

// ---- a program that opened the unstable gate ----------------------------------------------

ParseResult parse_open(const Words& words, const Env& env = {}) {
  Words args{"prog"};
  args.insert(args.end(), words.begin(), words.end());
  // The open gate is what sets this call apart; the words and settings pass through the same
  // parser.
  return parse_options(args, lookup_in(env), UnstableGate::open);
}

// Such a program takes the unstable options and settings as given, with or without -Z.
TEST(ParseOptions, AProgramThatOpenedTheGateTakesUnstableOptionsWithoutTheSetting) {
  using O = RunnerOptions;
  // The same formats and flags are refused with a closed gate when TESTRUN_UNSTABLE is unset. The
  // last row shows that the gate also lets a shuffle setting through with no option on the command
  // line.
  const std::vector<AcceptCase> cases = {
      {{"--format", "junit"}, {}, [](O& o) { o.format = OutputFormat::junit; }},
      {{"--format=json", "--shuffle-seed", "3", "--report-time"},
       {},
       [](O& o) {
         o.format = OutputFormat::json;
         o.shuffle_seed = 3;
         o.time_options.emplace();
       }},
      {{"-Z", "unstable-options", "--fail-fast"}, {}, [](O& o) { o.fail_fast = true; }},
      {{}, {{"TESTRUN_SHUFFLE", "1"}}, [](O& o) { o.shuffle = true; }},
  };
  for (const AcceptCase& c : cases) {
    ParseResult result = parse_open(c.words, c.env);
    const auto* error = std::get_if<OptionsError>(&result);
    const auto* parsed = std::get_if<ParsedOptions>(&result);
    ASSERT_NE(parsed, nullptr) << "words: " << joined(c.words)
                               << (error ? " error: " + error->text : std::string());
    RunnerOptions expected;
    c.expect(expected);
    EXPECT_EQ(describe(parsed->options), describe(expected)) << "words: " << joined(c.words);
    // Notices are for settings that had no effect. Here TESTRUN_SHUFFLE did take effect, so it
    // must not be reported as well.
    EXPECT_TRUE(parsed->notices.empty()) << "words: " << joined(c.words);
  }
  // A -Z it is given must still make sense.
  ParseResult result = parse_open({"-Z", "unstable"});
  const auto* error = std::get_if<OptionsError>(&result);
  ASSERT_NE(error, nullptr);
  // An open gate lifts the question of permission, not the check of the value: "unstable" is not
  // "unstable-options".
  EXPECT_EQ(error->text, "Unrecognized option to `Z`");
}

// A shuffle setting that cannot take effect is not dropped in silence.
TEST(ParseOptions, AShuffleSettingWithoutUnstableOptionsIsNoticed) {
  // A notice is "warning: ", the variable's name and this ending, so two ignored settings give two
  // separate lines.
  const std::string tail =
      " has no effect: this program does not accept unstable options (set TESTRUN_UNSTABLE and "
      "pass -Z unstable-options)";
  const std::vector<std::pair<Env, std::vector<std::string>>> cases = {
      {{{"TESTRUN_SHUFFLE", "1"}}, {"warning: TESTRUN_SHUFFLE" + tail}},
      {{{"TESTRUN_SHUFFLE", "1"}, {"TESTRUN_SHUFFLE_SEED", "4"}},
       {"warning: TESTRUN_SHUFFLE" + tail, "warning: TESTRUN_SHUFFLE_SEED" + tail}},
      // With the setting but without -Z the gate is still closed.
      {{{"TESTRUN_UNSTABLE", "1"}, {"TESTRUN_SHUFFLE_SEED", "4"}},
       {"warning: TESTRUN_SHUFFLE_SEED" + tail}},
      {{}, {}},
  };
  for (const auto& [env, notices] : cases) {
    ParseResult result = parse({}, env);
    const auto* parsed = std::get_if<ParsedOptions>(&result);
    ASSERT_NE(parsed, nullptr);
    // Comparing the whole list also fixes the number of notices and their order, TESTRUN_SHUFFLE
    // before its seed.
    EXPECT_EQ(parsed->notices, notices);
    // A setting that is reported as having no effect must really leave the options alone, so both
    // fields are checked in each row.
    EXPECT_FALSE(parsed->options.shuffle);
    EXPECT_FALSE(parsed->options.shuffle_seed.has_value());
  }
}

// ---- help ---------------------------------------------------------------------------------

// The help is returned, not printed; it wins over value checks and unstable checks.
TEST(ParseOptions, HelpComesBeforeValueChecksAndUnstableChecks) {
  // The last row has four faults that would be refused without help: an unstable format, an
  // unstable flag, a bad -Z and zero threads. The `-h` comes after them, so its position does not
  // matter either.
  const std::vector<Words> cases = {
      {"--help"},
      {"-h"},
      {"--h"},
      {"-qh"},
      {"--help", "--format", "xml"},
      {"--format=json", "--fail-fast", "-Z", "x", "--test-threads=0", "-h"},
  };
  for (const Words& words : cases) {
    // Started anew for each row and ended two lines below, before the next round begins.
    testing::internal::CaptureStdout();
    ParseResult result = parse(words);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << joined(words);
    const auto* help = std::get_if<HelpRequested>(&result);
    ASSERT_NE(help, nullptr) << joined(words);
    // The expected text comes from help_text itself, so this test fixes when the help is returned
    // and for which program name, not its wording.
    EXPECT_EQ(help->text, help_text("prog")) << joined(words);
  }
}

}  // namespace
}  // namespace runner

/*
 * Holds the table of command-line options and the lookups over it by short letter and by long
 * name. The same entries serve the scanner, which stores an option's uses at the index of its id,
 * and the duplicate check, which walks them in order. Compile-time checks tie the table's order to
 * OptionId and the time options' help texts to the names of the environment settings. The lookups
 * hand out pointers and views into the constant table, so callers own nothing and the results stay
 * valid for the whole run.
 */
#include "cli/table.h"

#include <array>

#include "platform/env.h"

namespace runner {
namespace {

using enum OptionArg;

// This text and the next must spell all three threshold settings exactly as the ENV_TIME constants
// do, or the static_assert on names_time_settings stops the build.
constexpr std::string_view REPORT_TIME_TEXT =
    "Show execution time of each test.\n"
    "\n"
    "Threshold values for colorized output can be configured via\n"
    "`TESTRUN_TIME_UNIT`, `TESTRUN_TIME_INTEGRATION` and\n"
    "`TESTRUN_TIME_DOCTEST` environment variables.\n"
    "\n"
    "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
    "is 0.5 seconds, and the critical time is 2 seconds.\n"
    "\n"
    "Not available for --format=terse";

constexpr std::string_view ENSURE_TIME_TEXT =
    "Treat excess of the test execution time limit as error.\n"
    "\n"
    "Threshold values for this option can be configured via\n"
    "`TESTRUN_TIME_UNIT`, `TESTRUN_TIME_INTEGRATION` and\n"
    "`TESTRUN_TIME_DOCTEST` environment variables.\n"
    "\n"
    "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "\n"
    "`CRITICAL_TIME` here means the limit that should not be exceeded by test.";

// Each entry gives the id, short letter, long name, value hint, argument kind, hidden flag and
// description. A new option needs its enumerator and its entry at the same position. It must also
// stand before nocapture, because OPTION_COUNT is computed from that last enumerator.
constexpr std::array<OptionDef, OPTION_COUNT> TABLE{{
    {OptionId::include_ignored, '\0', "include-ignored", "", flag, false,
     "Run ignored and not ignored tests"},
    {OptionId::ignored, '\0', "ignored", "", flag, false, "Run only ignored tests"},
    {OptionId::force_run_in_process, '\0', "force-run-in-process", "", flag, false,
     "Forces tests to run in-process even where a failure would abort the process (as in a "
     "build without exceptions); the runner always runs tests inside its own process"},
    {OptionId::exclude_should_panic, '\0', "exclude-should-panic", "", flag, false,
     "Excludes tests marked as expected to fail (entries with an expected_failure)"},
    {OptionId::test, '\0', "test", "", flag, false, "Run tests and not benchmarks"},
    {OptionId::bench, '\0', "bench", "", flag, false, "Run benchmarks instead of tests"},
    {OptionId::list, '\0', "list", "", flag, false, "List all tests and benchmarks"},
    {OptionId::fail_fast, '\0', "fail-fast", "", flag, false,
     "Don't start new tests after the first failure"},
    {OptionId::help, 'h', "help", "", flag, false, "Display this message"},
    {OptionId::logfile, '\0', "logfile", "PATH", value, false,
     "Write logs to the specified file (deprecated)"},
    {OptionId::no_capture, '\0', "no-capture", "", flag, false,
     "don't capture stdout/stderr of each task, allow printing directly"},
    {OptionId::test_threads, '\0', "test-threads", "n_threads", value, false,
     "Number of threads used for running tests in parallel"},
    {OptionId::skip, '\0', "skip", "FILTER", repeatable, false,
     "Skip tests whose names contain FILTER (this flag can be used multiple times)"},
    {OptionId::quiet, 'q', "quiet", "", flag, false,
     "Display one character per test instead of one line. Alias to --format=terse"},
    {OptionId::exact, '\0', "exact", "", flag, false,
     "Exactly match filters rather than by substring"},
    {OptionId::color, '\0', "color", "auto|always|never", value, false,
     "Configure coloring of output:\n"
     "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
     "always = always colorize output;\n"
     "never  = never colorize output;"},
    {OptionId::format, '\0', "format", "pretty|terse|json|junit", value, false,
     "Configure formatting of output:\n"
     "pretty = Print verbose output;\n"
     "terse  = Display one character per test;\n"
     "json   = Output a json document;\n"
     "junit  = Output a JUnit document"},
    {OptionId::show_output, '\0', "show-output", "", flag, false,
     "Show captured stdout of successful tests"},
    {OptionId::unstable, 'Z', "", "unstable-options", value, false,
     "Enable flags that only unstable builds accept\n"
     "unstable-options = Allow use of experimental features"},
    {OptionId::report_time, '\0', "report-time", "", flag, false, REPORT_TIME_TEXT},
    {OptionId::ensure_time, '\0', "ensure-time", "", flag, false, ENSURE_TIME_TEXT},
    {OptionId::shuffle, '\0', "shuffle", "", flag, false, "Run tests in random order"},
    {OptionId::shuffle_seed, '\0', "shuffle-seed", "SEED", value, false,
     "Run tests in random order; seed the random number generator with SEED"},
    {OptionId::nocapture, '\0', "nocapture", "", flag, true, "Deprecated, use `--no-capture`"},
}};

// Finds the first entry whose id differs from its position. Swapping two entries fails here, and
// so does leaving one out: the array has 24 places, the missing last one would be zero-filled, and
// its id would read as 0 (include_ignored) instead of 23.
constexpr bool indexed_by_id() {
  for (std::size_t i = 0; i < TABLE.size(); ++i) {
    if (static_cast<std::size_t>(TABLE[i].id) != i) return false;
  }
  return true;
}
// The scanner turns an id straight into an array index and duplicate_error reads the counts back
// by the ids in this table, so order and ids must agree.
static_assert(indexed_by_id(), "option_table()[id] must be the option `id`");

// True when the text contains the name of each of the three settings; one missing name is enough
// for false.
constexpr bool names_time_settings(std::string_view text) {
  for (const char* name : {ENV_TIME_UNIT, ENV_TIME_INTEGRATION, ENV_TIME_DOCTEST}) {
    if (text.find(name) == std::string_view::npos) return false;
  }
  return true;
}
// The help names the threshold settings the parser reads.
static_assert(names_time_settings(REPORT_TIME_TEXT) && names_time_settings(ENSURE_TIME_TEXT));

}  // namespace

// The span views the constant table itself, so it and pointers to its entries never dangle.
std::span<const OptionDef> option_table() {
  return TABLE;
}

const OptionDef* find_short_option(char letter) {
  for (const OptionDef& option : TABLE) {
    // Options without a letter store '\0', so without the first test a search for '\0' would
    // return include-ignored, the first such entry.
    if (option.short_name != '\0' && option.short_name == letter) return &option;
  }
  return nullptr;
}

const OptionDef* find_long_option(std::string_view name) {
  for (const OptionDef& option : TABLE) {
    // The option Z has an empty long name. Without the first test the word "--=x", whose name part
    // is empty, would be taken for Z with the value "x" instead of being refused as unrecognized.
    if (!option.long_name.empty() && option.long_name == name) return &option;
  }
  return nullptr;
}

std::string_view option_display_name(const OptionDef& option) {
  if (!option.long_name.empty()) return option.long_name;
  // The view points at the character inside `option` and has no terminating null, so the option
  // must outlive it and the length of 1 must be kept; a copy made on the spot would dangle.
  return std::string_view(&option.short_name, 1);
}

}  // namespace runner

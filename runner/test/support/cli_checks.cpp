/*
 * Runs a runner program as a child process with chosen command-line words and compares its exit
 * code, standard output and standard error with exact expected text. The rejection table is fixed,
 * while the listing and run tables are computed from the program's own names, so one set of cases
 * serves programs with different tests. A table function builds the cases, the matching expect
 * function loops over them, and run_cli does the launching. Help is compared with a golden file
 * instead. Mismatches are non-fatal, so later cases still run.
 */
#include "support/cli_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "support/golden.h"
#include "support/mask.h"

namespace runner_test {
namespace {

// One command line that must fail. `text` is the message without the "error: " in front and the
// line feed behind, which expect_rejections adds.
struct Rejection {
  Words words;
  Env env;
  std::string text;
};

// The messages do not depend on test names, so no program is passed in. The table is built at the
// first call and shared by later ones.
const std::vector<Rejection>& rejections() {
  static const std::vector<Rejection> cases = {
      {{"--test-threads", "0"}, {}, "argument for --test-threads must not be 0"},
      {{"--test-threads=abc"},
       {},
       "argument for --test-threads must be a number > 0 (error: invalid digit found in "
       "string)"},
      {{"--test-threads"}, {}, "Argument to option 'test-threads' missing"},
      {{"--list=yes"}, {}, "Option 'list' does not take an argument"},
      {{"--bogus", "--list"}, {}, "Unrecognized option: 'bogus'"},
      {{"-q", "--quiet"}, {}, "Option 'quiet' given more than once"},
      {{"--list", "--format", "json"},
       {},
       "The \"json\" format is only accepted by unstable builds of the runner "
       "(TESTRUN_UNSTABLE set) with -Z unstable-options"},
      {{"-Z", "unstable-options", "--list"},
       {},
       "the option `Z` is only accepted by unstable builds of the runner (TESTRUN_UNSTABLE "
       "set)"},
      {{"-Z", "stable"}, {{"TESTRUN_UNSTABLE", "1"}}, "Unrecognized option to `Z`"},
      {{"--include-ignored", "--ignored"},
       {},
       "the options --include-ignored and --ignored are mutually exclusive"},
      {{"--logfile", "never-written.log", "--color", "blue"},
       {},
       "argument for --color must be auto, always, or never (was blue)"},
      // Words outside the ANSI code page reach the runner intact, as UTF-8.
      {{"--color", "\xd1\x81\xd0\xb8\xd0\xbd\xd0\xb8\xd0\xb9"},
       {},
       "argument for --color must be auto, always, or never (was "
       "\xd1\x81\xd0\xb8\xd0\xbd\xd0\xb8\xd0\xb9)"},
  };
  return cases;
}

struct Listing {
  Words words;
  Env env;
  std::string out;
};

// These cases need a program that has a test named native_setup and no ignored tests: --ignored
// must list nothing, and --include-ignored the same names as a plain --list. The quiet and terse
// forms expect the lines alone, without the count.
std::vector<Listing> listings(const CliProgram& p) {
  const Names& all = p.names;
  // Several filters widen the selection: a name is listed when it contains either word.
  const Names replies_and_polls = names_where(p, [](const std::string& name) {
    return contains(name, "native_reply") || contains(name, "poll");
  });
  return {
      {{"--list"}, {}, listing(p, all)},
      {{"--list", "no_such_test"}, {}, listing(p, {})},
      {{"--exact", "--list", "native_setup"}, {}, listing(p, {"native_setup"})},
      {{"--list", "-q"}, {}, listing_lines(p, all)},
      {{"--list", "--format=terse"}, {}, listing_lines(p, all)},
      {{"--list", "--format", "junit", "-Zunstable-options"},
       {{"TESTRUN_UNSTABLE", "1"}},
       listing(p, all)},
      {{"--list", "--ignored"}, {}, listing(p, {})},
      {{"--list", "--include-ignored"}, {}, listing(p, all)},
      {{"--list", "native_reply", "poll"}, {}, listing(p, replies_and_polls)},
  };
}

struct SelectedRun {
  Words words;
  Names names;  // the tests the run must report, in order
};

// The names written out here must exist in the program, with native_setup before native_stop_all
// in its registry, and no test may be ignored. With --exact, filters and --skip match whole names,
// so skipping native_deliver would keep a name such as native_deliver_late. After "--" the word
// --exact is a plain filter, which is expected to match nothing.
std::vector<SelectedRun> selected_runs(const CliProgram& p) {
  return {
      {{"native_deliver"},
       names_where(p, [](const std::string& name) { return contains(name, "native_deliver"); })},
      {{"--exact", "native_deliver"}, {"native_deliver"}},
      {{"native_setup", "native_stop_all", "--exact"}, {"native_setup", "native_stop_all"}},
      {{"native", "--skip", "resolution_error"},
       names_where(p,
                   [](const std::string& name) {
                     // --skip takes names away from what the filter matched, so a name holding
                     // both words is left out.
                     return contains(name, "native") && !contains(name, "resolution_error");
                   })},
      {{"--skip", "native_deliver", "--exact"},
       names_where(p, [](const std::string& name) { return name != "native_deliver"; })},
      {{"--skip", "native_deliver", "--skip", "native_s", "native_"},
       names_where(p,
                   [](const std::string& name) {
                     // Repeated --skip words add up, and native_s, being matched as a substring,
                     // drops native_setup and native_stop_all alike.
                     return contains(name, "native_") && !contains(name, "native_deliver") &&
                            !contains(name, "native_s");
                   })},
      {{"--ignored"}, {}},
      {{"no_such_test"}, {}},
      {{"--", "--exact"}, {}},
      {{"--include-ignored"}, p.names},
  };
}

// A log file of its own for each check, as several test programs may run at once.
std::filesystem::path unique_log_path() {
  // Two draws make a clash between programs running at once unlikely. Only the name is made here;
  // the child process writes the file.
  std::random_device random;
  return std::filesystem::temp_directory_path() / ("runner_cli_checks_" + std::to_string(random()) +
                                                   "_" + std::to_string(random()) + ".log");
}

// A log that was never written gives an empty string, since neither the failed open nor the
// removal of an absent file throws; the caller's comparison then reports it.
std::string read_and_remove(const std::filesystem::path& file) {
  std::ostringstream text;
  {
    // The inner block closes the file before its removal, which Windows can refuse while it is
    // open.
    std::ifstream in(file, std::ios::binary);
    text << in.rdbuf();
  }
  std::filesystem::remove(file);
  return text.str();
}

}  // namespace

void expect_help(const CliProgram& program) {
  for (const Words& words : {Words{"--help"}, Words{"-h", "--format", "xml", "--fail-fast"}}) {
    CliRun result = run_cli(program, words);
    EXPECT_EQ(result.exit_code, 0) << joined(words);
    EXPECT_EQ(result.err, "") << joined(words);
    // The usage line names the program as it was started, which differs from build to build.
    std::string out = result.out;
    const std::string usage = "Usage: " + program.path;
    EXPECT_TRUE(out.starts_with(usage)) << joined(words);
    // A failed EXPECT does not stop the function, so the test is repeated here to avoid
    // overwriting unrelated text.
    if (out.starts_with(usage)) out.replace(0, usage.size(), "Usage: " + program.usage_name);
    EXPECT_TRUE(matches_golden_in(program.help_file.parent_path(), out,
                                  program.help_file.filename().string()))
        << joined(words);
  }
}

void expect_rejections(const CliProgram& program) {
  for (const Rejection& c : rejections()) {
    CliRun result = run_cli(program, c.words, c.env);
    EXPECT_EQ(result.exit_code, 101) << joined(c.words);
    // The whole stream is compared, so further text after the message fails the case too.
    EXPECT_EQ(result.err, "error: " + c.text + "\n") << joined(c.words);
    EXPECT_EQ(result.out, "") << joined(c.words);
  }
}

void expect_listings(const CliProgram& program) {
  for (const Listing& c : listings(program)) {
    CliRun result = run_cli(program, c.words, c.env);
    EXPECT_EQ(result.exit_code, 0) << joined(c.words);
    EXPECT_EQ(result.out, c.out) << joined(c.words);
    EXPECT_EQ(result.err, "") << joined(c.words);
  }
}

void expect_logfile_listing(const CliProgram& program) {
  const std::filesystem::path log = unique_log_path();
  CliRun result = run_cli(program, {"--list", "--logfile", log.string(), "native_stop"});
  // The log is removed before the checks, so a mismatch leaves no file behind.
  const std::string logged = read_and_remove(log);

  const Names stops =
      names_where(program, [](const std::string& name) { return contains(name, "native_stop"); });
  std::string log_lines;
  // The log puts the kind first, as in "test native_stop_all", while the listing puts it last, as
  // in "native_stop_all: test".
  for (const std::string& name : stops) log_lines += program.kind_of(name) + " " + name + "\n";
  EXPECT_EQ(result.exit_code, 0);
  // The warning has no line feed of its own (the runner's wording, kept as it is).
  EXPECT_EQ(result.out, "warning: `--logfile` is deprecated" + listing(program, stops));
  EXPECT_EQ(logged, log_lines);
}

void expect_filtered_runs(const CliProgram& program) {
  for (const SelectedRun& c : selected_runs(program)) {
    Words words = c.words;
    // One thread makes the result lines come in a fixed order. The option goes in front, because
    // behind the "--" of one case it would be taken for a filter.
    words.insert(words.begin(), {"--test-threads", "1"});
    CliRun result = run_cli(program, words);
    EXPECT_EQ(result.exit_code, 0) << joined(words);
    EXPECT_EQ(mask_varying(result.out), passing_run(program, c.names)) << joined(words);
    EXPECT_EQ(result.err, "") << joined(words);
  }
}

}  // namespace runner_test

// The command line seen from outside: the fixture registry program cli_names (22 names, see
// programs/cli_names.h) run as a child process with filters, skip patterns, ignored modes and
// --list. The native_corvel suite's own binary gets the same checks in tests/test/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "programs/cli_names.h"
#include "support/run_program.h"

namespace {

using runner_test::ProgramResult;
using runner_test::ProgramSpec;
using Words = std::vector<std::string>;
using Names = std::vector<std::string>;

const char* const RUNNER_SETTINGS[] = {
    "TESTRUN_THREADS",      "TESTRUN_NOCAPTURE", "TESTRUN_SHUFFLE",
    "TESTRUN_SHUFFLE_SEED", "TESTRUN_TIME_UNIT", "TESTRUN_TIME_INTEGRATION",
    "TESTRUN_TIME_DOCTEST", "TESTRUN_UNSTABLE",  "TESTRUN_MIN_STACK"};

// The program under test, which the build makes first.
const std::string PROGRAM = runner_test::program_path("cli_names");

Names names_where(const std::function<bool(const std::string&)>& kept) {
  Names names;
  for (std::string_view name : cli_names::NAMES) {
    if (kept(std::string(name))) names.emplace_back(name);
  }
  return names;
}

bool contains(const std::string& name, const char* part) {
  return name.find(part) != std::string::npos;
}

// A passing serial run of `names` in the pretty format, with the finish time masked.
std::string passing_run(const Names& names) {
  std::size_t count = names.size();
  std::string out = "\nrunning " + std::to_string(count) + (count == 1 ? " test\n" : " tests\n");
  for (const std::string& name : names) out += "test " + name + " ... ok\n";
  out += "\ntest result: ok. " + std::to_string(count) +
         " passed; 0 failed; 0 ignored; 0 measured; " +
         std::to_string(cli_names::NAMES.size() - count) + " filtered out; finished in <T>s\n\n";
  return out;
}

// Runs the program with `words`, no runner settings but `env` in its environment.
ProgramResult run(const Words& words,
                  const std::vector<std::pair<std::string, std::string>>& env = {}) {
  ProgramSpec program;
  program.argv.push_back(PROGRAM);
  program.argv.insert(program.argv.end(), words.begin(), words.end());
  for (const char* name : RUNNER_SETTINGS) program.env.emplace_back(name, std::nullopt);
  for (const auto& [name, value] : env) program.env.emplace_back(name, value);
  return runner_test::run_program(program);
}

std::string joined(const Words& words) {
  std::string text;
  for (const std::string& word : words) text += " " + word;
  return text;
}

TEST(CliEndToEnd, HelpPrintsTheWholeTextAndSucceeds) {
  std::string help = runner_test::expected_file("help.txt");
  help.replace(0, help.find(" [OPTIONS]"), "Usage: " + PROGRAM);
  for (const Words& words : {Words{"--help"}, Words{"-h", "--format", "xml", "--fail-fast"}}) {
    ProgramResult result = run(words);
    EXPECT_EQ(result.exit_code, 0) << joined(words);
    EXPECT_EQ(result.out, help) << joined(words);
    EXPECT_EQ(result.err, "") << joined(words);
  }
}

struct Rejection {
  Words words;
  std::vector<std::pair<std::string, std::string>> env;
  std::string text;
};

TEST(CliEndToEnd, RejectionsPrintOneErrorLineAndExit101) {
  const std::vector<Rejection> cases = {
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
  for (const Rejection& c : cases) {
    ProgramResult result = run(c.words, c.env);
    EXPECT_EQ(result.exit_code, 101) << joined(c.words);
    EXPECT_EQ(result.err, "error: " + c.text + "\n") << joined(c.words);
    EXPECT_EQ(result.out, "") << joined(c.words);
  }
}

struct Listing {
  Words words;
  std::vector<std::pair<std::string, std::string>> env;
  std::string out;
};

TEST(CliEndToEnd, ListingsPrintTheSelectedNames) {
  const std::string all = runner_test::expected_file("cli_list.txt");
  const std::string lines_only = all.substr(0, all.find("\n\n") + 1);
  const std::vector<Listing> cases = {
      {{"--list"}, {}, all},
      {{"--list", "no_such_test"}, {}, "0 tests, 0 benchmarks\n"},
      {{"--exact", "--list", "native_setup"}, {}, "native_setup: test\n\n1 test, 0 benchmarks\n"},
      {{"--list", "-q"}, {}, lines_only},
      {{"--list", "--format=terse"}, {}, lines_only},
      {{"--list", "--format", "junit", "-Zunstable-options"}, {{"TESTRUN_UNSTABLE", "1"}}, all},
      {{"--list", "--ignored"}, {}, "0 tests, 0 benchmarks\n"},
      {{"--list", "--include-ignored"}, {}, all},
      {{"--list", "native_reply", "poll"},
       {},
       "deferred_send_does_not_wake_idle_poll: test\nnative_poll_and_deliver: test\n"
       "native_reply: test\nnative_reply_without_my_id_resolution_error: test\n\n"
       "4 tests, 0 benchmarks\n"},
  };
  for (const Listing& c : cases) {
    ProgramResult result = run(c.words, c.env);
    EXPECT_EQ(result.exit_code, 0) << joined(c.words);
    EXPECT_EQ(result.out, c.out) << joined(c.words);
    EXPECT_EQ(result.err, "") << joined(c.words);
  }
}

TEST(CliEndToEnd, ListingWithLogfileWarnsAndLogsEachEntry) {
  std::filesystem::path log = std::filesystem::temp_directory_path() /
                              ("runner_cli_e2e_" + runner_test::unique_tag() + ".log");
  ProgramResult result = run({"--list", "--logfile", log.string(), "native_stop"});
  std::ifstream in(log, std::ios::binary);
  std::ostringstream logged;
  logged << in.rdbuf();
  in.close();
  std::filesystem::remove(log);

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            "warning: `--logfile` is deprecatednative_stop_all: test\n"
            "native_stop_nonexistent: test\n\n2 tests, 0 benchmarks\n");
  EXPECT_EQ(logged.str(), "test native_stop_all\ntest native_stop_nonexistent\n");
}

struct SelectedRun {
  Words words;
  Names names;  // the tests the run must report, in order
};

TEST(CliEndToEnd, FilteredRunsRunAndCountTheSelectedTests) {
  const std::vector<SelectedRun> cases = {
      {{"native_deliver"},
       {"native_deliver", "native_deliver_no_target",
        "native_deliver_with_both_args_backward_compat",
        "native_deliver_without_from_arg_resolution_error"}},
      {{"--exact", "native_deliver"}, {"native_deliver"}},
      {{"native_setup", "native_stop_all", "--exact"}, {"native_setup", "native_stop_all"}},
      {{"native", "--skip", "resolution_error"}, names_where([](const std::string& name) {
         return contains(name, "native") && !contains(name, "resolution_error");
       })},
      {{"--skip", "native_deliver", "--exact"},
       names_where([](const std::string& name) { return name != "native_deliver"; })},
      {{"--skip", "native_deliver", "--skip", "native_s", "native_"},
       names_where([](const std::string& name) {
         return contains(name, "native_") && !contains(name, "native_deliver") &&
                !contains(name, "native_s");
       })},
      {{"--ignored"}, {}},
      {{"no_such_test"}, {}},
      {{"--", "--exact"}, {}},
      {{"--include-ignored"}, names_where([](const std::string&) { return true; })},
  };
  for (const SelectedRun& c : cases) {
    Words words = c.words;
    words.insert(words.begin(), {"--test-threads", "1"});
    ProgramResult result = run(words);
    EXPECT_EQ(result.exit_code, 0) << joined(words);
    EXPECT_EQ(runner_test::mask_varying(result.out), passing_run(c.names)) << joined(words);
    EXPECT_EQ(result.err, "") << joined(words);
  }
}

// The default (parallel) run of the name registry, whose lines come in completion order.
TEST(CliNamesRun, ParallelRunCountsEveryTest) {
  ProgramResult result = run({"--test-threads", "4", "native"});
  EXPECT_EQ(result.exit_code, 0);
  std::string out = runner_test::mask_varying(result.out);
  const std::string header = "\nrunning 21 tests\n";
  EXPECT_EQ(out.substr(0, header.size()), header);
  const std::string summary =
      "\ntest result: ok. 21 passed; 0 failed; 0 ignored; 0 measured; 1 filtered out; "
      "finished in <T>s\n\n";
  ASSERT_GE(out.size(), summary.size());
  EXPECT_EQ(out.substr(out.size() - summary.size()), summary);
  for (std::string_view name : cli_names::NAMES) {
    std::string line = "test " + std::string(name) + " ... ok\n";
    EXPECT_EQ(out.find(line) != std::string::npos, name.substr(0, 6) == "native") << name;
  }
}

}  // namespace

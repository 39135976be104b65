// The built native_corvel suite seen from outside: run as a child process with the runner's
// options (help, rejected words, --list, filters, --exact, --skip, the ignored modes), its
// listings and selections compared with what the suite's own registry says. The runner's
// command line itself is tested on a fixture program in runner/test (cli_e2e_test.cpp); these
// tests check that the suite hands its command line and its registry to the runner intact.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <subprocess/subprocess.h>

#include "native_corvel.h"
#include "support/golden.h"
#include "support/mask.h"

namespace {

using Words = std::vector<std::string>;
using Names = std::vector<std::string>;
using Env = std::vector<std::pair<std::string, std::string>>;

const std::string SUITE = NATIVE_CORVEL_SUITE;

// The settings through which the environment changes a runner program's behaviour; the runs
// here clear them, so that only their words and `env` count.
const char* const RUNNER_SETTINGS[] = {
    "TESTRUN_THREADS",      "TESTRUN_NOCAPTURE", "TESTRUN_SHUFFLE",
    "TESTRUN_SHUFFLE_SEED", "TESTRUN_TIME_UNIT", "TESTRUN_TIME_INTEGRATION",
    "TESTRUN_TIME_DOCTEST", "TESTRUN_UNSTABLE",  "TESTRUN_MIN_STACK"};

// Long enough for a serial run of the whole suite under an emulator; only a hung suite meets
// it (the suite bounds each of its tool runs by its own 30 s safety limit).
constexpr std::chrono::minutes RUN_LIMIT{5};

struct SuiteRun {
  int exit_code = -1;  // -1 when the suite ended by a signal
  std::string out;
  std::string err;
};

// Runs the suite with `words` to its end.
SuiteRun run(const Words& words, const Env& env = {}) {
  subprocess::SpawnSpec spec;
  spec.program = SUITE;
  spec.args = words;
  for (const char* name : RUNNER_SETTINGS) spec.env.push_back({name, std::nullopt});
  for (const auto& [name, value] : env) spec.env.push_back({name, value});
  auto spawned = subprocess::Child::spawn(spec);
  if (auto* error = std::get_if<subprocess::OsError>(&spawned))
    throw std::runtime_error("cannot start " + SUITE + ": " + subprocess::error_display(*error));
  subprocess::Communicated done = subprocess::communicate(
      std::get<subprocess::Child>(spawned), "", std::chrono::steady_clock::now() + RUN_LIMIT);
  if (auto* error = std::get_if<subprocess::OsError>(&done))
    throw std::runtime_error("cannot run " + SUITE + ": " + subprocess::error_display(*error));
  if (std::holds_alternative<subprocess::TimedOut>(done))
    throw std::runtime_error(SUITE + " did not finish within the limit");
  auto& finished = std::get<subprocess::Finished>(done);
  if (finished.read_error)
    throw std::runtime_error("cannot read the output of " + SUITE + ": " +
                             subprocess::error_display(*finished.read_error));
  return {finished.status.code.value_or(-1), std::move(finished.out), std::move(finished.err)};
}

std::string joined(const Words& words) {
  std::string text;
  for (const std::string& word : words) text += " " + word;
  return text;
}

// ---- What the registry says ------------------------------------------------------------------

std::size_t registry_size() {
  return native_corvel::registry().size();
}

// The names of the registry's entries that `kept` keeps, in registry order.
Names names_where(const std::function<bool(const std::string&)>& kept) {
  Names names;
  for (const runner::TestEntry* entry : native_corvel::registry()) {
    if (kept(entry->name)) names.emplace_back(entry->name);
  }
  return names;
}

Names all_names() {
  return names_where([](const std::string&) { return true; });
}

bool contains(const std::string& name, const char* part) {
  return name.find(part) != std::string::npos;
}

const char* kind_of(const std::string& name) {
  for (const runner::TestEntry* entry : native_corvel::registry()) {
    if (name == entry->name) return entry->bench != nullptr ? "benchmark" : "test";
  }
  throw std::invalid_argument("no registry entry " + name);
}

// The lines of a listing of `names`, without the count.
std::string listing_lines(const Names& names) {
  std::string out;
  for (const std::string& name : names) out += name + ": " + kind_of(name) + "\n";
  return out;
}

// A pretty listing of `names`: their lines and the count of each kind.
std::string listing(const Names& names) {
  std::size_t tests = 0;
  for (const std::string& name : names) tests += std::string(kind_of(name)) == "test" ? 1 : 0;
  const std::size_t benchmarks = names.size() - tests;
  return listing_lines(names) + (names.empty() ? "" : "\n") + std::to_string(tests) +
         (tests == 1 ? " test, " : " tests, ") + std::to_string(benchmarks) +
         (benchmarks == 1 ? " benchmark\n" : " benchmarks\n");
}

// A passing serial run of `names` in the pretty format, with the finish time masked.
std::string passing_run(const Names& names) {
  const std::size_t count = names.size();
  std::string out = "\nrunning " + std::to_string(count) + (count == 1 ? " test\n" : " tests\n");
  for (const std::string& name : names) out += "test " + name + " ... ok\n";
  out += "\ntest result: ok. " + std::to_string(count) +
         " passed; 0 failed; 0 ignored; 0 measured; " + std::to_string(registry_size() - count) +
         " filtered out; finished in <T>s\n\n";
  return out;
}

// ---- The tests ---------------------------------------------------------------------------------

TEST(SuiteCommandLine, HelpPrintsTheRunnersTextAndSucceeds) {
  for (const Words& words : {Words{"--help"}, Words{"-h", "--format", "xml", "--fail-fast"}}) {
    SuiteRun result = run(words);
    EXPECT_EQ(result.exit_code, 0) << joined(words);
    EXPECT_EQ(result.err, "") << joined(words);
    // The usage line names the program as it was started.
    std::string out = result.out;
    const std::string usage = "Usage: " + SUITE;
    if (out.starts_with(usage)) out.replace(0, usage.size(), "Usage: native_corvel");
    EXPECT_TRUE(runner_test::matches_golden(out, "help.txt")) << joined(words);
  }
}

struct Rejection {
  Words words;
  Env env;
  std::string text;
};

TEST(SuiteCommandLine, RejectionsPrintOneErrorLineAndExit101) {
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
    SuiteRun result = run(c.words, c.env);
    EXPECT_EQ(result.exit_code, 101) << joined(c.words);
    EXPECT_EQ(result.err, "error: " + c.text + "\n") << joined(c.words);
    EXPECT_EQ(result.out, "") << joined(c.words);
  }
}

struct Listing {
  Words words;
  Env env;
  std::string out;
};

TEST(SuiteCommandLine, ListingsPrintTheRegistrysSelectedNames) {
  const Names all = all_names();
  const std::vector<Listing> cases = {
      {{"--list"}, {}, listing(all)},
      {{"--list", "no_such_test"}, {}, listing({})},
      {{"--exact", "--list", "native_setup"}, {}, listing({"native_setup"})},
      {{"--list", "-q"}, {}, listing_lines(all)},
      {{"--list", "--format=terse"}, {}, listing_lines(all)},
      {{"--list", "--format", "junit", "-Zunstable-options"},
       {{"TESTRUN_UNSTABLE", "1"}},
       listing(all)},
      {{"--list", "--ignored"}, {}, listing({})},
      {{"--list", "--include-ignored"}, {}, listing(all)},
      {{"--list", "native_reply", "poll"}, {}, listing(names_where([](const std::string& name) {
         return contains(name, "native_reply") || contains(name, "poll");
       }))},
  };
  for (const Listing& c : cases) {
    SuiteRun result = run(c.words, c.env);
    EXPECT_EQ(result.exit_code, 0) << joined(c.words);
    EXPECT_EQ(result.out, c.out) << joined(c.words);
    EXPECT_EQ(result.err, "") << joined(c.words);
  }
}

TEST(SuiteCommandLine, ListingWithLogfileWarnsAndLogsEachEntry) {
  std::filesystem::path log = std::filesystem::temp_directory_path() /
                              ("native_corvel_cli_" + std::to_string(std::random_device{}()) + "_" +
                               std::to_string(std::random_device{}()) + ".log");
  SuiteRun result = run({"--list", "--logfile", log.string(), "native_stop"});
  std::ifstream in(log, std::ios::binary);
  std::ostringstream logged;
  logged << in.rdbuf();
  in.close();
  std::filesystem::remove(log);

  const Names stops =
      names_where([](const std::string& name) { return contains(name, "native_stop"); });
  std::string log_lines;
  for (const std::string& name : stops) log_lines += std::string(kind_of(name)) + " " + name + "\n";
  EXPECT_EQ(result.exit_code, 0);
  // The warning has no line feed of its own (the runner's wording, kept as it is).
  EXPECT_EQ(result.out, "warning: `--logfile` is deprecated" + listing(stops));
  EXPECT_EQ(logged.str(), log_lines);
}

struct SelectedRun {
  Words words;
  Names names;  // the tests the run must report, in order
};

TEST(SuiteCommandLine, FilteredRunsRunAndCountTheSelectedTests) {
  const std::vector<SelectedRun> cases = {
      {{"native_deliver"},
       names_where([](const std::string& name) { return contains(name, "native_deliver"); })},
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
      {{"--include-ignored"}, all_names()},
  };
  for (const SelectedRun& c : cases) {
    Words words = c.words;
    words.insert(words.begin(), {"--test-threads", "1"});
    SuiteRun result = run(words);
    EXPECT_EQ(result.exit_code, 0) << joined(words);
    EXPECT_EQ(runner_test::mask_varying(result.out), passing_run(c.names)) << joined(words);
    EXPECT_EQ(result.err, "") << joined(words);
  }
}

}  // namespace

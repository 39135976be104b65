// Registries the runner refuses, before listing or running anything, with a fatal error that
// names the faulty entry.
#include <gtest/gtest.h>

#include <regex>

#include "support/run_program.h"

namespace runner_test {
namespace {

// The fault goes first because the program takes its first argument as the case and erases it, so
// the runner parses only `args`.
ProgramResult registry_faults(const std::string& fault, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {program_path("registry_faults"), fault};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program({argv, {{"TESTRUN_THREADS", "1"}}, ""});
}

// A fatal error's report: the runner's main thread, at a position in the runner's own sources.
std::string fatal_report(const std::string& message) {
  // The placeholders must match what masked_position leaves in the real text, and the leading line
  // feed is part of the expected report.
  return "\nthread 'main' (<tid>) panicked at <position>:\n" + message +
         "\nnote: run with `TESTRUN_BACKTRACE=1` environment variable to display a backtrace\n";
}

std::string masked_position(const std::string& text) {
  // The greedy `[^\n]*` stays on one line and takes in colons inside a path, so "panicked at
  // a.cpp:12:5:" becomes "panicked at <position>:".
  static const std::regex position("panicked at [^\n]*:[0-9]+:[0-9]+:\n");
  return std::regex_replace(mask_varying(text), position, "panicked at <position>:\n");
}

TEST(RegistryFaults, EachFaultIsAFatalErrorNamingTheEntry) {
  struct Case {
    const char* fault;
    const char* message;
  };
  // The program's registry is good, the faulty entry, then a last one. Most faults are thus
  // reported at index 1; "duplicate_apart" leaves that entry valid and repeats `good` at index 2.
  const Case cases[] = {
      {"null_entry", "the registry entry at index 1 is a null pointer"},
      {"null_name", "the registry entry at index 1 has a null name"},
      {"empty_name", "the registry entry at index 1 has an empty name"},
      {"no_function",
       "the registry entry at index 1 (`faulty`) must have exactly one of a test function, a "
       "benchmark function and a test body, but has none"},
      {"test_and_bench",
       "the registry entry at index 1 (`faulty`) must have exactly one of a test function, a "
       "benchmark function and a test body, but has several"},
      {"bench_and_body",
       "the registry entry at index 1 (`faulty`) must have exactly one of a test function, a "
       "benchmark function and a test body, but has several"},
      {"duplicate",
       "the registry entry at index 1 (`good`) has the name of the registry entry at index 0; "
       "test names must be unique"},
      {"duplicate_apart",
       "the registry entry at index 2 (`good`) has the name of the registry entry at index 0; "
       "test names must be unique"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--list"}}) {
      // The std::string operand makes `+` join text, as two C strings cannot be added.
      std::string label = c.fault + std::string(args.empty() ? "" : " --list");
      ProgramResult result = registry_faults(c.fault, args);
      EXPECT_EQ(masked_position(result.err), fatal_report(c.message)) << label;
      // Empty output shows that neither a listing nor a test line came before the refusal.
      EXPECT_EQ(result.out, "") << label;
      EXPECT_EQ(result.exit_code, 101) << label;
    }
  }
}

// "valid" matches no case in the program, so all three entries stay well formed.
TEST(RegistryFaults, AValidRegistryRuns) {
  ProgramResult result = registry_faults("valid", {"--list"});
  // Names come in registry order, not sorted: `good` precedes `faulty`.
  EXPECT_EQ(result.out, "good: test\nfaulty: test\ngood_too: test\n\n3 tests, 0 benchmarks\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
}

}  // namespace
}  // namespace runner_test

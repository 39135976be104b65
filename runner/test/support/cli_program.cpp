/*
 * Launches the program under test with the runner's settings cleared, and composes the text its
 * runs must print from the names and kinds in CliProgram. Checks pick names with names_where, turn
 * them into expected text with listing or passing_run, and compare that with the CliRun from
 * run_cli. The helpers keep the order of the names they are given, so registry order carries
 * through to the expected text.
 */
#include "support/cli_program.h"

#include "support/run_program.h"

namespace runner_test {
namespace {

const char* const RUNNER_SETTINGS[] = {
    "TESTRUN_THREADS",      "TESTRUN_NOCAPTURE", "TESTRUN_SHUFFLE",
    "TESTRUN_SHUFFLE_SEED", "TESTRUN_TIME_UNIT", "TESTRUN_TIME_INTEGRATION",
    "TESTRUN_TIME_DOCTEST", "TESTRUN_UNSTABLE",  "TESTRUN_MIN_STACK"};

std::string counted(std::size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + (count == 1 ? one : many);
}

}  // namespace

CliRun run_cli(const CliProgram& program, const Words& words, const Env& env) {
  ProgramSpec spec;
  spec.argv.push_back(program.path);
  spec.argv.insert(spec.argv.end(), words.begin(), words.end());
  for (const char* name : RUNNER_SETTINGS) spec.env.emplace_back(name, std::nullopt);
  // These follow the cleared names because a case may set one of them, such as TESTRUN_UNSTABLE.
  for (const auto& [name, value] : env) spec.env.emplace_back(name, value);
  ProgramResult result = run_program(spec);
  return {result.exit_code, std::move(result.out), std::move(result.err)};
}

std::string joined(const Words& words) {
  std::string text;
  for (const std::string& word : words) text += " " + word;
  return text;
}

bool contains(const std::string& name, const char* part) {
  return name.find(part) != std::string::npos;
}

Names names_where(const CliProgram& program, const std::function<bool(const std::string&)>& kept) {
  Names names;
  for (const std::string& name : program.names) {
    if (kept(name)) names.push_back(name);
  }
  return names;
}

std::string listing_lines(const CliProgram& program, const Names& names) {
  std::string out;
  for (const std::string& name : names) out += name + ": " + program.kind_of(name) + "\n";
  return out;
}

// A kind other than "test" counts as a benchmark. Two tests and one benchmark end in "2 tests, 1
// benchmark"; no names give just "0 tests, 0 benchmarks", without the blank line.
std::string listing(const CliProgram& program, const Names& names) {
  std::size_t tests = 0;
  for (const std::string& name : names) tests += program.kind_of(name) == "test" ? 1 : 0;
  return listing_lines(program, names) + (names.empty() ? "" : "\n") +
         counted(tests, " test, ", " tests, ") +
         counted(names.size() - tests, " benchmark\n", " benchmarks\n");
}

// `names` must come from the program, as the rest is found by unsigned subtraction: 3 of 10 names
// give "7 filtered out".
std::string passing_run(const CliProgram& program, const Names& names) {
  std::string out = "\nrunning " + counted(names.size(), " test\n", " tests\n");
  for (const std::string& name : names) out += "test " + name + " ... ok\n";
  out += "\ntest result: ok. " + std::to_string(names.size()) +
         " passed; 0 failed; 0 ignored; 0 measured; " +
         std::to_string(program.names.size() - names.size()) +
         " filtered out; finished in <T>s\n\n";
  return out;
}

}  // namespace runner_test

// The engine and the console formats, run as child processes and compared byte for byte.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "support/golden.h"
#include "support/run_program.h"

namespace runner_test {
namespace {

// Each call here passes the name of a test set first and the settings, such as `threads=1`, after
// it.
ProgramResult engine(std::vector<std::string> args) {
  return run_fixture("engine", std::move(args));
}

// One run of the engine: `expected` names the golden file and also labels a wrong exit status,
// `args` go to the child process.
struct OutputCase {
  const char* expected;
  std::vector<std::string> args;
  // The status is 101 when a test of the run failed and 0 otherwise; a run that selects nothing
  // also ends with 0.
  int exit_code;
};

TEST(EngineOutput, MatchesExpectedFiles) {
  const OutputCase cases[] = {
      {"engine_mixed_serial.txt", {"mixed", "threads=1"}, 101},
      {"engine_terse87.txt", {"terse87", "threads=1", "terse"}, 0},
      {"engine_terse88.txt", {"terse88", "threads=1", "terse"}, 0},
      {"engine_terse_failure.txt", {"terse_fail6", "threads=1", "terse"}, 101},
      {"engine_fail_fast.txt", {"failfast", "threads=1", "fail_fast"}, 101},
      {"engine_slow_notice.txt", {"slow", "threads=2", "slow_ms=1000"}, 0},
      {"engine_seed_header.txt", {"pass1", "threads=2", "seed=42"}, 0},
      {"engine_nothing_selected.txt", {"none", "threads=2"}, 0},
      {"engine_no_capture.txt", {"printer", "threads=1", "nocapture"}, 0},
      {"engine_time_annotation.txt", {"kinds", "threads=1", "time"}, 0},
      {"engine_show_output.txt", {"printer", "threads=2", "show_output"}, 0},
      {"engine_child_thread.txt", {"child_thread", "threads=1"}, 101},
  };
  for (const OutputCase& c : cases) {
    ProgramResult result = engine(c.args);
    // Only the actual output is masked, so a golden file must already hold the masked form of
    // whatever varies between runs.
    EXPECT_TRUE(runner_test::matches_golden(mask_varying(result.out), c.expected));
    EXPECT_EQ(result.exit_code, c.exit_code) << c.expected;
  }
}

TEST(EngineOutput, ExampleProgramPrintsTheMixedRun) {
  // One thread keeps the order of the lines fixed, without which a comparison with a golden file
  // could not hold.
  ProgramResult result = run_program(
      {{EXAMPLE_PATH}, {{"TESTRUN_THREADS", "1"}, {"TESTRUN_NOCAPTURE", std::nullopt}}, ""});
  EXPECT_TRUE(runner_test::matches_golden(mask_varying(result.out), "example_serial.txt"));
  // The failures of this run are reported on standard output alone, so standard error must stay
  // empty even though the status is 101.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 101);
}

TEST(EngineOutput, ParallelFailFastAbandonsRunningTestsAndStartsNoMore) {
  ProgramResult result = engine({"failfast_parallel", "threads=2", "fail_fast"});
  EXPECT_NE(result.out.find("test a_fails ... FAILED\n"), std::string::npos) << result.out;
  // The dots limit this search to a result line of the sleeping test. The next check looks for the
  // bare name, as a test that never started may not be mentioned at all.
  EXPECT_EQ(result.out.find("b_sleeps ..."), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("c_never_started"), std::string::npos) << result.out;
  // This text would show up if the process waited for the sleeping test instead of ending without
  // it.
  EXPECT_EQ(result.out.find("abandoned test still printing"), std::string::npos);
  // Only the finished test is counted: neither the abandoned test nor the one never started
  // appears under passed, ignored or filtered out.
  EXPECT_NE(result.out.find("test result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 0 "
                            "filtered out"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.exit_code, 101);
}

// The names sort in the reverse of the expected order, so a report in name order would fail here.
// Three threads let all three tests run at once; with fewer, a fast test could be held up behind a
// slow one.
TEST(EngineOutput, ParallelResultsArriveInCompletionOrder) {
  ProgramResult result = engine({"completion_order", "threads=3"});
  std::size_t fast = result.out.find("test c_fast ... ok");
  std::size_t medium = result.out.find("test b_medium ... FAILED");
  std::size_t slow = result.out.find("test a_slow ... ok");
  // The positions must be real before they are compared: `npos` is the largest `size_t`, so a
  // missing line for `a_slow` would otherwise pass as the last one.
  ASSERT_NE(fast, std::string::npos) << result.out;
  ASSERT_NE(medium, std::string::npos) << result.out;
  ASSERT_NE(slow, std::string::npos) << result.out;
  EXPECT_LT(fast, medium);
  EXPECT_LT(medium, slow);
}

// Splits the failures section into the captured block of each test.
std::map<std::string, std::vector<std::string>> captured_blocks(const std::string& out) {
  std::map<std::string, std::vector<std::string>> blocks;
  std::istringstream lines(out);
  std::string line, current;
  // The whole line has to match, and the group takes the name: `---- t stdout ----` gives `t`.
  static const std::regex header("---- (.*) stdout ----");
  std::smatch match;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, match, header)) {
      current = match[1];
    } else if (line == "failures:") {
      // This heading ends the current block, so what follows it is not added to the last test
      // until another header comes. A captured line with exactly this text would end the block
      // too.
      current.clear();
    } else if (!current.empty() && !line.empty()) {
      // Blank lines and lines outside a block are dropped. An entry is created only here, so a
      // test whose block has no text is missing from the map.
      blocks[current].push_back(line);
    }
  }
  return blocks;
}

TEST(EngineOutput, ParallelCaptureKeepsEveryTestsOutputApartAndInOrder) {
  ProgramResult result = engine({"chatty", "threads=3"});
  auto blocks = captured_blocks(result.out);
  ASSERT_EQ(blocks.size(), 6u) << result.out;
  for (const auto& [name, lines] : blocks) {
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
      // Output and error lines alternate, so the check also proves that both streams share one
      // capture in the order they were written: 200 pairs make 400 lines.
      expected.push_back(name + " out " + std::to_string(i));
      expected.push_back(name + " err " + std::to_string(i));
    }
    // At least 402 lines are needed for the range and the two indexes below. More are allowed,
    // because the backtrace note adds to one of the blocks.
    ASSERT_GE(lines.size(), expected.size() + 2) << name;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 400), expected) << name;
    // Position 0 means that the line starts with this text; what follows the bracket is left
    // unchecked.
    EXPECT_EQ(lines[400].find("thread '" + name + "' ("), 0u) << lines[400];
    EXPECT_EQ(lines[401], name + " done");
  }
  // The backtrace note follows the first failure report of the process only.
  std::size_t notes = 0;
  // Stepping one past each hit lets the next search move on, and the loop ends when `find` gives
  // `npos`.
  for (std::size_t at = 0; (at = result.out.find("note: run with", at)) != std::string::npos;
       ++at) {
    ++notes;
  }
  EXPECT_EQ(notes, 1u);
}

// The set `mixed` ends with 101 in a normal run, as in the table above; here its tests are
// ignored, so nothing can fail and the status is 0.
TEST(EngineOutput, BenchModeIgnoresTestsAndMeasuresBenchmarks) {
  ProgramResult result = engine({"mixed", "threads=1", "bench"});
  EXPECT_NE(result.out.find("test a_passes ... ignored\n"), std::string::npos);
  // The figures differ from run to run, so only their form is checked: grouped digits, two
  // decimals and a throughput, as in `1,234.50 ns/iter (+/- 2,000.00) = 12 MB/s`.
  static const std::regex bench_line(
      "test b_bench \\.\\.\\. bench: +[0-9,]+\\.[0-9]{2} ns/iter \\(\\+/- [0-9,]+\\.[0-9]{2}\\) = "
      "[0-9]+ MB/s\n");
  EXPECT_TRUE(std::regex_search(result.out, bench_line)) << result.out;
  EXPECT_NE(result.out.find("test result: ok. 0 passed; 0 failed; 15 ignored; 1 measured; 0 "
                            "filtered out"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.exit_code, 0);
}

TEST(EngineOutput, TerminateHookEmptiesTheDyingTestsCapture) {
  ProgramResult result = engine({"terminate", "threads=2"});
  // This text was still held in the capture when the process was about to die, so it shows on
  // standard output only if the hook writes it out first.
  EXPECT_NE(result.out.find("captured before terminate\n"), std::string::npos) << result.out;
  // The abort that follows is a crash of the run: the test is named and fails, and the run
  // ends with the failure status.
  EXPECT_NE(result.out.find("test terminates ... FAILED\n"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find(" while this test was running:\n    terminates\n"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.exit_code, 101);
}

}  // namespace
}  // namespace runner_test

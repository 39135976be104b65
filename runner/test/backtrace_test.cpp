// TESTRUN_BACKTRACE=1: a failure report ends with the failing thread's frames, innermost first,
// instead of the note on how to get them. Run as a child process; frame addresses vary from run
// to run, so the frames are read by pattern rather than compared with an expected file.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "support/run_program.h"

namespace runner_test {
namespace {

ProgramResult run_backtrace(std::optional<std::string> setting, bool capture) {
  ProgramSpec spec{{program_path("backtrace"), "--test-threads", "1"},
                   {{"TESTRUN_THREADS", std::nullopt},
                    {"TESTRUN_NOCAPTURE", std::nullopt},
                    {"TESTRUN_BACKTRACE", std::move(setting)}},
                   ""};
  if (!capture) spec.argv.push_back("--no-capture");
  return run_program(spec);
}

const std::string MESSAGE = "gave up 2 steps down\n";
const std::string NOTE = "note: run with `TESTRUN_BACKTRACE=1` environment variable";

struct Frame {
  std::string symbol;
  std::string module;  // empty when the line names none
};

// The numbered frame lines that follow "stack backtrace:" at `start` in `output`.
std::vector<Frame> frames_at(const std::string& output, std::size_t start) {
  static const std::regex frame_line(
      " *([0-9]+): 0x[0-9a-f]+ - (.+?)(?: \\((.+)\\+0x[0-9a-f]+\\))?");
  std::istringstream lines(output.substr(start));
  std::vector<Frame> frames;
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "stack backtrace:");
  for (std::smatch match; std::getline(lines, line) && std::regex_match(line, match, frame_line);) {
    EXPECT_EQ(match[1], std::to_string(frames.size())) << line;
    frames.push_back({match[2], match[3]});
  }
  return frames;
}

TEST(Backtrace, FollowsTheFailureReportOnTheFailingThreadsOutput) {
  for (bool capture : {true, false}) {
    SCOPED_TRACE(capture ? "captured" : "not captured");
    ProgramResult result = run_backtrace("1", capture);
    EXPECT_EQ(result.exit_code, 101) << result.err;
    // Captured, the report is part of the test's output, printed with its result.
    const std::string& output = capture ? result.out : result.err;
    const std::size_t report = output.find("thread 'fails_two_steps_down' (");
    const std::size_t message = output.find(MESSAGE, report);
    ASSERT_NE(message, std::string::npos) << output;
    if (capture) {
      EXPECT_LT(result.out.find("---- fails_two_steps_down stdout ----"), report);
    }
    std::vector<Frame> frames = frames_at(output, message + MESSAGE.size());
    ASSERT_GE(frames.size(), 3u) << output;
    // The runner's own reporting frames are left out: the stack starts in the test's code.
    EXPECT_EQ(frames[0].module, "runner_prog_backtrace" + std::string(EXE_SUFFIX)) << output;
    // Names from the program's own symbol table, though it exports none.
    EXPECT_EQ(frames[0].symbol, "backtrace_fixture::innermost_step(int)") << output;
    EXPECT_EQ(frames[1].symbol, "backtrace_fixture::middle_step(int)") << output;
    // Every frame of the thread lies in the program or in a library it loaded.
    for (const Frame& frame : frames) EXPECT_NE(frame.module, "") << output;
    EXPECT_EQ((result.out + result.err).find(NOTE), std::string::npos) << output;
  }
}

TEST(Backtrace, OffByDefaultWithTheNoteOnHowToTurnItOn) {
  ProgramResult result = run_backtrace(std::nullopt, true);
  EXPECT_EQ(result.exit_code, 101) << result.err;
  const std::size_t message = result.out.find(MESSAGE);
  ASSERT_NE(message, std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(NOTE), message + MESSAGE.size()) << result.out;
  EXPECT_EQ((result.out + result.err).find("stack backtrace"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace runner_test

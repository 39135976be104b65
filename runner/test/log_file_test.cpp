/*
 * Writes results and listed entries through LogFile into real files and compares the whole text,
 * then provokes a failure to create and a failure to write. A last test runs the example program
 * with --logfile and checks which output stream gets the deprecation warning. Each test works in a
 * directory of its own, made before it and removed after it.
 */
#include "report/log_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/os_error.h"
#include "runner/report.h"
#include "support/run_program.h"

namespace runner {
namespace {

using std::chrono::nanoseconds;
namespace fs = std::filesystem;

class LogFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The tag and the test's name together keep tests that run at the same time out of each
    // other's directory.
    dir_ =
        fs::temp_directory_path() / ("mr_log_" + runner_test::unique_tag() + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path dir_;
};

// The time is left unset, and the log then writes no time at all instead of a zero.
CompletedTest finished(const char* name, OutcomeKind kind) {
  CompletedTest test;
  test.entry.name = name;
  test.outcome.kind = kind;
  return test;
}

TEST_F(LogFileTest, OneLinePerFinishedTest) {
  fs::path path = dir_ / "run.log";
  {
    std::ofstream old(path);
    old << "left from an earlier run\n";
  }
  // The second argument turns the times on. Creating the log also has to empty the file, since the
  // old line above is not in the expected text.
  std::unique_ptr<LogFile> log = LogFile::create(path.string(), true);
  CompletedTest ok = finished("native_setup", OutcomeKind::Ok);
  log->write_result(ok);
  // 42'100'000 ns is 0.0421 s, written with three decimals as 0.042, and a full second keeps its
  // zeros as 1.000.
  ok.exec_time = nanoseconds(42'100'000);
  log->write_result(ok);
  CompletedTest second = finished("one_second", OutcomeKind::Ok);
  second.exec_time = nanoseconds(1'000'000'000);
  log->write_result(second);
  log->write_result(finished("f", OutcomeKind::Failed));
  CompletedTest message = finished("m", OutcomeKind::FailedWithMessage);
  message.outcome.message = "test did not panic as expected";
  log->write_result(message);
  CompletedTest ignored = finished("i", OutcomeKind::Ignored);
  log->write_result(ignored);
  ignored.entry.ignore_message = "needs a network";
  log->write_result(ignored);
  log->write_result(finished("t", OutcomeKind::TimeLimitExceeded));
  CompletedTest bench = finished("b", OutcomeKind::Benchmarked);
  // The expected line calls bench_summary_text itself, so this test fixes only where the summary
  // stands, ahead of the name, and not its wording.
  bench.outcome.bench = BenchSummary{1234, 1000, 1500, 0, 0};
  log->write_result(bench);
  // Each piece is in the file as soon as it is written.
  EXPECT_EQ(contents(path),
            "ok native_setup\n"
            "ok native_setup <0.042s>\n"
            "ok one_second <1.000s>\n"
            "failed f\n"
            "failed: test did not panic as expected m\n"
            "ignored i\n"
            "ignored: needs a network i\n"
            "failed (time limit exceeded) t\n" +
                bench_summary_text(bench.outcome.bench) + " b\n");
}

// Every test's time is measured; the log shows it only with the run's time options.
TEST_F(LogFileTest, TimesOnlyWithTimeOptions) {
  fs::path path = dir_ / "run.log";
  std::unique_ptr<LogFile> log = LogFile::create(path.string());
  CompletedTest ok = finished("native_setup", OutcomeKind::Ok);
  ok.exec_time = nanoseconds(42'100'000);
  log->write_result(ok);
  EXPECT_EQ(contents(path), "ok native_setup\n");
}

TEST_F(LogFileTest, OneLinePerListedEntry) {
  fs::path path = dir_ / "list.log";
  std::unique_ptr<LogFile> log = LogFile::create(path.string());
  log->write_listed("test", "native_setup");
  log->write_listed("benchmark", "bench_send");
  EXPECT_EQ(contents(path), "test native_setup\nbenchmark bench_send\n");
}

TEST_F(LogFileTest, CreateFailureIsAnOutputErrorWithTheSystemReason) {
  fs::path path = dir_ / "missing" / "run.log";
  // Caught by hand because the message matters as well as the type: it must be the system's text
  // for ENOENT, the error for a missing parent directory. FAIL covers the case that nothing is
  // thrown.
  try {
    LogFile::create(path.string());
    FAIL() << "created a file in a missing directory";
  } catch (const OutputError& error) {
    EXPECT_EQ(std::string(error.what()), base::errno_display(ENOENT));
  }
}

TEST_F(LogFileTest, WriteFailureIsAnOutputError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  // On Linux this device opens normally and refuses every write as if the disk were full. The
  // error can show up in write_listed only if the line is not left waiting in a buffer.
  std::unique_ptr<LogFile> log = LogFile::create("/dev/full");
  EXPECT_THROW(log->write_listed("test", "x"), OutputError);
}

}  // namespace
}  // namespace runner

namespace runner {
namespace {

// The format holds the extra arguments, and its last one decides the report. An empty list means
// the default, pretty.
struct WarningCase {
  std::vector<std::string> format;
  bool on_stdout;  // ahead of the console report, which continues its line
};

// The deprecation warning must not spoil a machine-readable report on standard output.
TEST_F(LogFileTest, DeprecationWarningGoesWhereItSpoilsNoReport) {
  const std::string warning = "warning: `--logfile` is deprecated";
  const std::vector<WarningCase> cases = {
      {{}, true},
      {{"--format=terse"}, true},
      {{"-Zunstable-options", "--format=json"}, false},
      {{"-Zunstable-options", "--format=junit"}, false},
  };
  // The warning may go to standard output only where people read the report. With JSON or JUnit a
  // parser would stumble over it, so it has to move to standard error.
  for (const WarningCase& c : cases) {
    std::vector<std::string> args = {runner_test::EXAMPLE_PATH, "adds_up", "--logfile",
                                     (dir_ / "log").string()};
    args.insert(args.end(), c.format.begin(), c.format.end());
    runner_test::ProgramResult result = runner_test::run_runner_program(args);
    std::string what = c.format.empty() ? "pretty" : c.format.back();
    EXPECT_EQ(result.exit_code, 0) << what;
    if (c.on_stdout) {
      // Searching backwards from position 0 can match only at the very start, so this is a test
      // for a prefix.
      EXPECT_EQ(result.out.rfind(warning + "\n", 0), 0u) << what << ": " << result.out;
      EXPECT_EQ(result.err, "") << what;
    } else {
      EXPECT_EQ(result.err, warning + "\n") << what;
      EXPECT_EQ(result.out.find(warning), std::string::npos) << what << ": " << result.out;
      // The first character is the start of the report itself, a brace for JSON and an angle
      // bracket for JUnit, so nothing at all may precede it.
      EXPECT_EQ(result.out.front(), c.format.back() == "--format=json" ? '{' : '<') << what;
    }
  }
}

}  // namespace
}  // namespace runner

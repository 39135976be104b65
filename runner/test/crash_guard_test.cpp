// A test that ends the process it runs in (a crash, an abort, exit()) or a request to terminate
// the run: the running tests are named, the report files are completed with them as crashed,
// and the premature-exit file stays behind for the engine to see.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "subprocess/subprocess.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace runner_test {
namespace {

namespace fs = std::filesystem;

class CrashGuard : public ScratchDirTest {
 protected:
  EnvChanges report_files() const {
    return {{"TESTRUN_JUNIT_FILE", path("run.xml")},
            {"TESTRUN_JSON_FILE", path("run.json")},
            {"TEST_PREMATURE_EXIT_FILE", path("premature")}};
  }
};

struct CrashCase {
  const char* test;
  const char* how;  // as the reports describe the end
};

TEST_F(CrashGuard, ACrashNamesTheTestAndCompletesTheReports) {
  const char* abort_text =
      ON_WINDOWS ? "terminated by abort()" : "terminated by signal 6 (SIGABRT)";
  const std::vector<CrashCase> cases = {
      {"crash::segfault", ON_WINDOWS ? "terminated by exception 0xc0000005 (access violation)"
                                     : "terminated by signal 11 (SIGSEGV)"},
      {"crash::abort", abort_text},
      {"crash::thread_exception", abort_text},
      {"crash::exit", "ended by a call to exit()"},
  };
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.test);
    // Serial, so that the crashing test is the only one running; a_passes has finished.
    ProgramResult result = run_fixture(
        "crashes", {"--exact", "a_passes", c.test, "--test-threads", "1"}, report_files());
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_NE(result.err.find("\nerror: the test process was " + std::string(c.how) +
                              " while this test was running:\n    " + c.test + "\n"),
              std::string::npos)
        << result.err;
    // The console report ends as a failed run: the crashed test failed, the other passed.
    EXPECT_NE(result.out.find("test " + std::string(c.test) + " ... FAILED\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("test result: FAILED. 1 passed; 1 failed;"), std::string::npos)
        << result.out;
    std::string xml = read_file(path("run.xml"));
    EXPECT_NE(xml.find("name=\"a_passes\" time=\"0\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<error message=\"" + std::string(c.how) + "\" type=\"crash\"/>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("errors=\"1\" failures=\"0\" tests=\"2\""), std::string::npos) << xml;
    std::string json = read_file(path("run.json"));
    EXPECT_NE(json.find("{ \"type\": \"test\", \"name\": \"" + std::string(c.test) +
                        "\", \"event\": \"failed\", \"message\": \"" + c.how + "\" }\n"),
              std::string::npos)
        << json;
    EXPECT_NE(
        json.find("{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 1"),
        std::string::npos)
        << json;
    EXPECT_TRUE(fs::exists(path("premature"))) << "an abnormal end leaves it";
    fs::remove(path("premature"));
  }
}

TEST_F(CrashGuard, TestsRunningBesideTheCrashAreNamedToo) {
  // The sleeping test is running when the other one crashes: both are named. Seed 1 orders the
  // sleeper first, so it has started (and is known to be running) before the crashing test
  // starts; in name order the crash could come before the sleeper's start.
  ProgramResult result =
      run_fixture("crashes",
                  {"-Zunstable-options", "--shuffle-seed", "1", "--test-threads", "2",
                   "--include-ignored", "--exact", "hang::sleeps", "crash::abort"},
                  report_files());
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_NE(
      result.err.find(" while these tests were running:\n    hang::sleeps\n    crash::abort\n"),
      std::string::npos)
      << result.err;
}

// Reads the child's standard output until `text` appears (or the output ends).
std::string read_until(subprocess::Pipe& pipe, const std::string& text) {
  std::string out;
  char buffer[4096];
  while (out.find(text) == std::string::npos) {
    auto got = pipe.read_some(buffer, sizeof buffer);
    const auto* count = std::get_if<std::size_t>(&got);
    if (count == nullptr || *count == 0) break;
    out.append(buffer, *count);
  }
  return out;
}

TEST_F(CrashGuard, ARequestToTerminateNamesTheRunningTestAndWritesTheReports) {
  if (ON_WINDOWS) {
    GTEST_SKIP() << "a Windows process without a console has no request to terminate it";
  }
  subprocess::SpawnSpec spec;
  spec.program = program_path("crashes");
  spec.args = {"--include-ignored", "--exact", "a_passes", "hang::sleeps", "--test-threads", "1"};
  for (auto& [name, value] : report_files()) spec.env.push_back({name, value});
  spec.env.push_back({"TESTRUN_THREADS", std::nullopt});
  auto spawned = subprocess::Child::spawn(spec);
  ASSERT_TRUE(std::holds_alternative<subprocess::Child>(spawned));
  auto& child = std::get<subprocess::Child>(spawned);
  subprocess::Pipe out = child.take_stdout();
  std::string seen = read_until(out, "test hang::sleeps ... ");
  ASSERT_NE(seen.find("test hang::sleeps ... "), std::string::npos) << seen;
  ASSERT_TRUE(child.request_termination());
  subprocess::Communicated done = subprocess::communicate(
      child, std::nullopt, std::chrono::steady_clock::now() + std::chrono::seconds(30));
  ASSERT_TRUE(std::holds_alternative<subprocess::Finished>(done));
  const auto& finished = std::get<subprocess::Finished>(done);
  // Ended as the request asked, after saying what was running.
  EXPECT_FALSE(finished.status.code.has_value()) << finished.err;
  EXPECT_EQ(finished.status.signal, 15);
  EXPECT_NE(finished.err.find("\nerror: the test process was terminated by signal 15 (SIGTERM) "
                              "while this test was running:\n    hang::sleeps\n"),
            std::string::npos)
      << finished.err;
  std::string xml = read_file(path("run.xml"));
  EXPECT_NE(xml.find("name=\"a_passes\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("classname=\"hang\" name=\"sleeps\" time=\"0\"><error message=\"terminated by "
                     "signal 15 (SIGTERM)\" type=\"crash\"/>"),
            std::string::npos)
      << xml;
  EXPECT_TRUE(fs::exists(path("premature")));
}

}  // namespace
}  // namespace runner_test

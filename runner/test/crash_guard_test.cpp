// A test that ends the process it runs in (a crash, a stack overflow, an abort, exit(),
// quick_exit()) or a request to terminate the run (SIGTERM, SIGINT): the running tests are named
// with what they wrote, the report files are completed with them as crashed, the children of
// the isolated mode end with the run, and the premature-exit file stays behind for the engine to
// see. A crash while listing fails the listing at once.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#include <signal.h>
#endif

#include "base/files.h"
#include "subprocess/subprocess.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace runner_test {
namespace {

namespace fs = std::filesystem;

// A report file without its durations (the time attributes of a JUnit file, the "exec_time"
// members of a JSON one), which vary from run to run.
std::string without_times(const std::string& text) {
  static const std::regex times(" time=\"[^\"]*\"|\"exec_time\": [-+.0-9eE]+, ");
  return std::regex_replace(text, times, "");
}

struct CrashCase {
  const char* test;
  const char* how;  // as the reports describe the end
};

class CrashGuard : public ScratchDirTest {
 protected:
  // Runs a_passes and then `c.test` serially with the report files, and checks what each says.
  void expect_crash_handled(const CrashCase& c);

  EnvChanges report_files() const {
    return {{"TESTRUN_JUNIT_FILE", path("run.xml")},
            {"TESTRUN_JSON_FILE", path("run.json")},
            {"TEST_PREMATURE_EXIT_FILE", path("premature")}};
  }
};

TEST_F(CrashGuard, ACrashNamesTheTestAndCompletesTheReports) {
  const char* abort_text =
      ON_WINDOWS ? "terminated by abort()" : "terminated by signal 6 (SIGABRT)";
  const char* segfault_text = ON_WINDOWS ? "terminated by exception 0xc0000005 (access violation)"
                                         : "terminated by signal 11 (SIGSEGV)";
  const std::vector<CrashCase> cases = {
      {"crash::segfault", segfault_text},
      {"crash::stack_overflow",
       ON_WINDOWS ? "terminated by exception 0xc00000fd (stack overflow)" : segfault_text},
      {"crash::abort", abort_text},
      {"crash::thread_exception", abort_text},
      {"crash::exit", "ended by a call to exit()"},
  };
  for (const CrashCase& c : cases) expect_crash_handled(c);
}

TEST_F(CrashGuard, QuickExitCompletesTheReportsAsExitDoes) {
  if (ON_WINDOWS) GTEST_SKIP() << "MinGW-w64's C runtime (msvcrt) has no quick_exit";
  expect_crash_handled({"crash::quick_exit", "ended by a call to quick_exit()"});
}

void CrashGuard::expect_crash_handled(const CrashCase& c) {
  {
    SCOPED_TRACE(c.test);
    // Serial, so that the crashing test is the only one running; a_passes has finished.
    ProgramResult result = run_fixture(
        "crashes", {"--exact", "a_passes", c.test, "--test-threads", "1"}, report_files());
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_NE(result.err.find("\nerror: the test process was " + std::string(c.how) +
                              " while this test was running:\n    " + c.test + "\n"),
              std::string::npos)
        << result.err;
    // What the test wrote before the end is shown with its failure, and kept in the files.
    EXPECT_NE(result.out.find("\n---- " + std::string(c.test) + " stdout ----\n" + c.test +
                              " wrote this first\n"),
              std::string::npos)
        << result.out;
    // The console report ends as a failed run: the crashed test failed, the other passed.
    EXPECT_NE(result.out.find("test " + std::string(c.test) + " ... FAILED\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("test result: FAILED. 1 passed; 1 failed;"), std::string::npos)
        << result.out;
    std::string xml = without_times(read_file(path("run.xml")));
    EXPECT_NE(xml.find("name=\"a_passes\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<error message=\"" + std::string(c.how) + "\" type=\"crash\"/>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("errors=\"1\" failures=\"0\" tests=\"2\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<system-out><![CDATA[" + std::string(c.test) + " wrote this first"),
              std::string::npos)
        << xml;
    std::string json = without_times(read_file(path("run.json")));
    EXPECT_NE(json.find("{ \"type\": \"test\", \"name\": \"" + std::string(c.test) +
                        "\", \"event\": \"failed\", \"stdout\": \"" + c.test +
                        " wrote this first\\n\", \"message\": \"" + c.how + "\" }\n"),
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

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer's runtime takes each signal first and hands it to the program's handler
// later; now and then it never does (the process shows the signal delivered, and is found idle
// with the handler never run). Under it alone the request is repeated, as a user repeats
// Ctrl-C, every 5 s until the program has ended.
class RequestRepeater {
 public:
  RequestRepeater(std::int64_t pid, int signal)
      : thread_([this, pid, signal] {
          std::unique_lock<std::mutex> lock(mutex_);
          while (!ended_) {
            if (!wake_.wait_for(lock, std::chrono::seconds(5), [this] { return ended_; }))
              ::kill(static_cast<pid_t>(pid), signal);
          }
        }) {}
  ~RequestRepeater() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  RequestRepeater(const RequestRepeater&) = delete;
  RequestRepeater& operator=(const RequestRepeater&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool ended_ = false;
  std::thread thread_;
};
#else
class RequestRepeater {
 public:
  RequestRepeater(std::int64_t, int) {}
};
#endif

struct RequestCase {
  bool interrupt;  // SIGINT (Ctrl-C in a terminal), else SIGTERM
  int signal;
  const char* how;
};

// The crashes fixture with the report files, started in the background; returns once its
// sleeping test has started.
subprocess::Child start_sleeping_run(const EnvChanges& env, bool isolated) {
  subprocess::SpawnSpec spec;
  spec.program = program_path("crashes");
  spec.args = {"--include-ignored", "--exact", "a_passes", "hang::sleeps", "--test-threads", "1"};
  for (auto& [name, value] : env) spec.env.push_back({name, value});
  spec.env.push_back({"TESTRUN_THREADS", std::nullopt});
  spec.env.push_back({"TESTRUN_ISOLATED_CHILD", std::nullopt});
  spec.env.push_back(
      {"TESTRUN_ISOLATE", isolated ? std::optional<std::string>("1") : std::nullopt});
  auto spawned = subprocess::Child::spawn(spec);
  if (!std::holds_alternative<subprocess::Child>(spawned)) throw std::runtime_error("no start");
  return std::move(std::get<subprocess::Child>(spawned));
}

// The processes (on Linux, where /proc tells) whose environment holds `marker`, which every
// process of one run inherits.
std::vector<std::string> processes_marked(const std::string& marker) {
  std::vector<std::string> found;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    std::string environment = read_file(entry.path() / "environ");
    if (environment.find(marker) != std::string::npos) found.push_back(entry.path().string());
  }
  return found;
}

TEST_F(CrashGuard, ARequestToTerminateNamesTheRunningTestAndWritesTheReports) {
  if (ON_WINDOWS) {
    GTEST_SKIP() << "a Windows process without a console has no request to terminate it";
  }
  const RequestCase cases[] = {{false, 15, "terminated by signal 15 (SIGTERM)"},
                               {true, 2, "terminated by signal 2 (SIGINT)"}};
  for (const RequestCase& c : cases) {
    for (bool isolated : {false, true}) {
      SCOPED_TRACE(std::string(c.how) + (isolated ? ", isolated" : ", in-process"));
      std::string marker = "CRASH_GUARD_RUN=" + unique_tag();
      EnvChanges env = report_files();
      env.push_back({marker.substr(0, marker.find('=')), marker.substr(marker.find('=') + 1)});
      subprocess::Child child = start_sleeping_run(env, isolated);
      subprocess::Pipe out = child.take_stdout();
      std::string seen = read_until(out, "test hang::sleeps ... ");
      ASSERT_NE(seen.find("test hang::sleeps ... "), std::string::npos) << seen;
      ASSERT_TRUE(child.request_termination(c.interrupt));
      std::optional<RequestRepeater> repeater(std::in_place, child.pid(), c.signal);
      subprocess::Communicated done = subprocess::communicate(
          child, std::nullopt, std::chrono::steady_clock::now() + std::chrono::seconds(30));
      repeater.reset();
      ASSERT_TRUE(std::holds_alternative<subprocess::Finished>(done));
      const auto& finished = std::get<subprocess::Finished>(done);
      // Ended as the request asked (a shell reports SIGINT's end as status 130), after saying
      // what was running.
      EXPECT_FALSE(finished.status.code.has_value()) << finished.err;
      EXPECT_EQ(finished.status.signal, c.signal);
      EXPECT_NE(finished.err.find("\nerror: the test process was " + std::string(c.how) +
                                  " while this test was running:\n    hang::sleeps\n"),
                std::string::npos)
          << finished.err;
      std::string xml = without_times(read_file(path("run.xml")));
      EXPECT_NE(xml.find("name=\"a_passes\""), std::string::npos) << xml;
      EXPECT_NE(xml.find("classname=\"hang\" name=\"sleeps\"><error message=\"" +
                         std::string(c.how) + "\" type=\"crash\"/>"),
                std::string::npos)
          << xml;
      EXPECT_TRUE(fs::exists(path("premature")));
      // Nothing of the run is left: the isolated mode's child of the sleeping test has ended
      // with it (it dies by a signal sent as the run ends, so it may take a moment to go).
      std::vector<std::string> left = processes_marked(marker);
      for (int tries = 0; !left.empty() && tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        left = processes_marked(marker);
      }
      EXPECT_TRUE(left.empty()) << left.front();
      fs::remove(path("premature"));
    }
  }
}

TEST_F(CrashGuard, ARequestToTerminateEndsTheProcessEvenWhenItsReportCannotBeWritten) {
  if (ON_WINDOWS) {
    GTEST_SKIP() << "a Windows process without a console has no request to terminate it";
  }
  // The test's megabyte of output, shown with its failure, fills the standard output pipe,
  // which is no longer read once the test has started: writing the report blocks for good.
  subprocess::SpawnSpec spec;
  spec.program = program_path("hung_children");
  spec.args = {"--exact", "talks_then_sleeps", "--test-threads", "1"};
  spec.env = {{"TESTRUN_THREADS", std::nullopt},
              {"TESTRUN_ISOLATE", std::nullopt},
              {"TESTRUN_ISOLATED_CHILD", std::nullopt},
              {"HUNG_CHILDREN_DIR", dir_.string()}};
  auto spawned = subprocess::Child::spawn(spec);
  ASSERT_TRUE(std::holds_alternative<subprocess::Child>(spawned));
  auto& child = std::get<subprocess::Child>(spawned);
  child.take_stdin().close();
  subprocess::Pipe out = child.take_stdout();
  std::string seen = read_until(out, "test talks_then_sleeps ... ");
  ASSERT_NE(seen.find("test talks_then_sleeps ... "), std::string::npos) << seen;
  // The test tells it has written its output (into its capture) by leaving a file.
  for (int tries = 0; !fs::exists(path("talks_then_sleeps")) && tries < 1000; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(path("talks_then_sleeps")));
  subprocess::Pipe err_pipe = child.take_stderr();
  std::string err;
  // Read to its end: the text sought never appears.
  std::thread err_reader([&] { err = read_until(err_pipe, std::string(1, '\x01')); });
  ASSERT_TRUE(child.request_termination());
  // A guard against hanging, far beyond the time the process gives its reports.
  auto waited = child.wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(60));
  const auto* status = std::get_if<std::optional<subprocess::ExitStatus>>(&waited);
  const bool ended = status != nullptr && status->has_value();
  if (!ended) child.kill_and_reap();
  err_reader.join();
  ASSERT_TRUE(ended) << "still running a minute after the request";
  // Ended as the request asked, saying why its reports may be incomplete.
  EXPECT_FALSE((*status)->code.has_value());
  EXPECT_EQ((*status)->signal, 15);
  EXPECT_NE(err.find("\nerror: ending the test process took more than 10 s; it ends now, its "
                     "reports perhaps incomplete\n"),
            std::string::npos)
      << err;
}

TEST_F(CrashGuard, ACrashWhileListingFailsTheListingAtOnce) {
  // The fixture's one entry has a source path that points nowhere, which the JSON listing reads.
  ProgramResult result =
      run_fixture("crashes", {"-Z", "unstable-options", "--list", "--format", "json"},
                  {{"CRASHES_BROKEN_ENTRY", "1"}});
  EXPECT_EQ(result.exit_code, 101);
  std::string how = ON_WINDOWS ? "terminated by exception 0xc0000005 (access violation)"
                               : "terminated by signal 11 (SIGSEGV)";
  EXPECT_NE(result.err.find("\nerror: the test process was " + how + " while listing tests\n"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace runner_test

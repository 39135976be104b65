// A run given a time-out by a test engine (TEST_TIMEOUT, else TESTRUN_TIMEOUT) ends itself
// shortly before the engine would kill it: the test still running fails as timed out, the tests
// not started are listed as not run, the report files are complete, the premature-exit file
// stays behind and the exit status is 101. A run that ends in time is not touched, and a
// malformed time-out is a setting error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/run_deadline.h"
#include "subprocess/subprocess.h"
#include "support/has_text.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace runner_test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(DeadlineMargin, IsATenthOfTheTimeOutWithinTwoToTenSecondsAndAtMostHalf) {
  const std::pair<seconds, milliseconds> cases[] = {
      {seconds(1), milliseconds(500)},      {seconds(3), milliseconds(1500)},
      {seconds(4), milliseconds(2000)},     {seconds(5), milliseconds(2000)},
      {seconds(25), milliseconds(2500)},    {seconds(60), milliseconds(6000)},
      {seconds(300), milliseconds(10'000)}, {seconds(3600), milliseconds(10'000)},
  };
  for (const auto& [timeout, margin] : cases) {
    EXPECT_EQ(runner::deadline_margin(timeout), margin) << timeout.count() << " s";
  }
}

// Far below the sleeping test's minute, far above any deadline of these runs: meeting it means
// the run did not end at its deadline.
constexpr seconds DEADLINE_HANG_GUARD{45};

struct DeadlineRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs programs/deadline with `args` and `env` (over the protocol settings a surrounding engine
// may have set); fails the test when the run outlasts DEADLINE_HANG_GUARD.
std::optional<DeadlineRun> run_deadline_fixture(const std::vector<std::string>& args,
                                                const EnvChanges& env) {
  subprocess::SpawnSpec spec;
  spec.program = program_path("deadline");
  spec.args = args;
  for (const char* inherited :
       {"TESTRUN_THREADS", "TESTRUN_NOCAPTURE", "TESTRUN_ISOLATE", "TESTRUN_ISOLATED_CHILD",
        "TEST_TIMEOUT", "TESTRUN_TIMEOUT", "TEST_TOTAL_SHARDS", "GTEST_TOTAL_SHARDS",
        "TESTBRIDGE_TEST_ONLY", "XML_OUTPUT_FILE", "TESTRUN_JUNIT_FILE", "TESTRUN_JSON_FILE",
        "TEST_PREMATURE_EXIT_FILE"}) {
    spec.env.push_back({inherited, std::nullopt});
  }
  for (const auto& [name, value] : env) spec.env.push_back({name, value});
  auto spawned = subprocess::Child::spawn(spec);
  if (auto* error = std::get_if<subprocess::OsError>(&spawned)) {
    ADD_FAILURE() << "cannot start the fixture: " << subprocess::error_display(*error);
    return std::nullopt;
  }
  auto& child = std::get<subprocess::Child>(spawned);
  subprocess::Communicated done = subprocess::communicate(
      child, std::nullopt, std::chrono::steady_clock::now() + DEADLINE_HANG_GUARD);
  if (std::holds_alternative<subprocess::TimedOut>(done)) {
    ADD_FAILURE() << "the run was still going after " << DEADLINE_HANG_GUARD.count()
                  << " s: it did not end at its deadline";
    return std::nullopt;
  }
  if (auto* error = std::get_if<subprocess::OsError>(&done)) {
    ADD_FAILURE() << "cannot run the fixture: " << subprocess::error_display(*error);
    return std::nullopt;
  }
  auto& finished = std::get<subprocess::Finished>(done);
  return DeadlineRun{finished.status.code.value_or(-1), std::move(finished.out),
                     std::move(finished.err)};
}

// The part of `text` from `start` to the first `end` after it (empty when `start` is missing).
std::string span_of(const std::string& text, const std::string& start, const std::string& end) {
  std::string::size_type from = text.find(start);
  if (from == std::string::npos) return "";
  std::string::size_type to = text.find(end, from);
  return text.substr(from, to == std::string::npos ? std::string::npos : to + end.size() - from);
}

struct DeadlineCase {
  const char* label;
  const char* setting;  // the variable that gives the time-out
  const char* seconds;
  bool isolated;
  const char* margin;  // as the messages write it
};

class Deadline : public ScratchDirTest {
 protected:
  void expect_cut_short(const DeadlineCase& c);
};

TEST_F(Deadline, EndsTheRunAheadOfTheEngineAndCompletesTheReports) {
  // The isolated mode starts a process per test, which takes a while under an emulator: its
  // quick test gets time enough to end before the deadline.
  const DeadlineCase cases[] = {
      {"in one process", "TEST_TIMEOUT", "4", false, "2 s"},
      {"isolated", "TESTRUN_TIMEOUT", "6", true, "2 s"},
  };
  for (const DeadlineCase& c : cases) expect_cut_short(c);
}

void Deadline::expect_cut_short(const DeadlineCase& c) {
  SCOPED_TRACE(c.label);
  std::string heartbeat = path(std::string("heartbeat_") + (c.isolated ? "isolated" : "inline"));
  EnvChanges env = {{c.setting, c.seconds},
                    {"TESTRUN_JUNIT_FILE", path("run.xml")},
                    {"TESTRUN_JSON_FILE", path("run.json")},
                    {"TEST_PREMATURE_EXIT_FILE", path("premature")},
                    {"DEADLINE_HEARTBEAT_FILE", heartbeat}};
  if (c.isolated) env.push_back({"TESTRUN_ISOLATE", "1"});
  // One test after another: the sleeping one holds the last back.
  std::optional<DeadlineRun> run = run_deadline_fixture({"--test-threads", "1"}, env);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 101) << run->err;

  std::string limit = std::string(c.seconds) + " s";
  std::string test_message = "still running when the run was stopped " + std::string(c.margin) +
                             " ahead of its time limit of " + limit;
  EXPECT_TRUE(has_text(run->err, "\nerror: the test process was stopped " + std::string(c.margin) +
                                     " ahead of the run's time limit of " + limit +
                                     " while this test was running:\n    b_sleeps\nnote: "))
      << run->err;
  EXPECT_TRUE(has_text(run->out, "test b_sleeps ... FAILED (time limit exceeded)\n")) << run->out;
  EXPECT_TRUE(has_text(run->out, "note: " + test_message + "\n")) << run->out;
  EXPECT_TRUE(has_text(run->out,
                       "test result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; "
                       "0 filtered out; 1 not run"))
      << run->out;
  if (!c.isolated) {
    // In the run's own process what the test wrote is at hand; a child's went with it.
    EXPECT_TRUE(has_text(run->out, "---- b_sleeps stdout ----\nb_sleeps has started\n"))
        << run->out;
  }

  std::string xml = read_file(path("run.xml"));
  std::string quick = span_of(xml, "name=\"a_quick\"", ">");
  EXPECT_FALSE(quick.empty()) << xml;
  EXPECT_TRUE(has_text(quick, "/>")) << "a_quick passed: an empty test case\n" << xml;
  std::string sleeps = span_of(xml, "name=\"b_sleeps\"", "</testcase>");
  EXPECT_TRUE(has_text(sleeps, "<failure")) << xml;
  EXPECT_TRUE(has_text(span_of(xml, "name=\"c_never_starts\"", "</testcase>"),
                       "the run ended before this test ran"))
      << xml;
  EXPECT_TRUE(has_text(xml, "</testsuites>")) << xml;

  std::string json = read_file(path("run.json"));
  EXPECT_TRUE(has_text(json, "\"name\": \"a_quick\", \"event\": \"ok\"")) << json;
  std::string sleeps_event = span_of(json, "\"name\": \"b_sleeps\", \"event\": \"failed\"", "\n");
  EXPECT_TRUE(has_text(sleeps_event, "time limit exceeded")) << json;
  EXPECT_TRUE(has_text(json, "\"name\": \"c_never_starts\", \"event\": \"not_run\"")) << json;
  EXPECT_TRUE(has_text(json, "{ \"type\": \"suite\", \"event\": \"failed\"")) << json;

  EXPECT_TRUE(fs::exists(path("premature"))) << "a run cut short leaves it for the engine";
  fs::remove(path("premature"));

  // The sleeping test's process (the run's own, or its child in the isolated mode) has ended:
  // its heartbeat stops. A child ended by the run's end may take a moment to go.
  ASSERT_TRUE(fs::exists(heartbeat)) << "the sleeping test never ran";
  std::error_code error;
  std::uintmax_t beats = fs::file_size(heartbeat, error);
  bool stopped = false;
  for (int tries = 0; !stopped && tries < 20; ++tries) {
    std::this_thread::sleep_for(milliseconds(500));
    std::uintmax_t now = fs::file_size(heartbeat, error);
    stopped = now == beats;
    beats = now;
  }
  EXPECT_TRUE(stopped) << "the sleeping test still runs after the run ended";
}

TEST_F(Deadline, ARunThatEndsInTimeIsNotTouched) {
  // The deadline would come at 54 s; the run does not wait for it.
  std::optional<DeadlineRun> run = run_deadline_fixture(
      {"--exact", "a_quick", "c_never_starts"},
      {{"TEST_TIMEOUT", "60"}, {"TEST_PREMATURE_EXIT_FILE", path("premature")}});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 0) << run->out << run->err;
  EXPECT_TRUE(has_text(run->out, "test result: ok. 2 passed;")) << run->out;
  EXPECT_FALSE(fs::exists(path("premature"))) << "a run that ended normally removes it";
}

TEST(DeadlineSetting, AMalformedTimeOutIsASettingError) {
  const std::pair<const char*, const char*> cases[] = {
      {"TEST_TIMEOUT", "abc"},
      {"TEST_TIMEOUT", "0"},
      {"TEST_TIMEOUT", "2.5"},
      {"TESTRUN_TIMEOUT", "0"},
  };
  for (const auto& [setting, value] : cases) {
    SCOPED_TRACE(std::string(setting) + "=" + value);
    std::optional<DeadlineRun> run =
        run_deadline_fixture({"--exact", "a_quick"}, {{setting, value}});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exit_code, 101);
    EXPECT_TRUE(has_text(run->err, std::string(setting) + " is `" + value +
                                       "`, should be a whole number of seconds greater than 0"))
        << run->err;
    EXPECT_FALSE(has_text(run->out, "a_quick")) << "no test runs\n" << run->out;
  }
}

}  // namespace
}  // namespace runner_test

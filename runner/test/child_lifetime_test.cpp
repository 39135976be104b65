// The children of a run (the isolated mode's, and the own process of a test with a timeout) end
// when the run's process ends, even by a kill that no handler sees (SIGKILL, TerminateProcess):
// a hung child must not run on without its run.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "subprocess/subprocess.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace runner_test {
namespace {

using Clock = std::chrono::steady_clock;

// Guards against hanging, not a speed goal: a child that ends with its run is gone long before.
constexpr std::chrono::seconds PATIENCE{20};

#ifdef _WIN32
bool process_alive(std::int64_t pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return false;
  bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return alive;
}
void kill_process(std::int64_t pid) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return;
  TerminateProcess(process, 1);
  CloseHandle(process);
}
#else
// A process that has ended but waits to be reaped (by whichever process adopted it) counts as
// gone: it runs no more.
bool process_alive(std::int64_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return ::kill(static_cast<pid_t>(pid), 0) == 0;
  std::size_t after_name = stat.rfind(')');
  return after_name == std::string::npos || after_name + 2 >= stat.size() ||
         (stat[after_name + 2] != 'Z' && stat[after_name + 2] != 'X');
}
void kill_process(std::int64_t pid) {
  ::kill(static_cast<pid_t>(pid), SIGKILL);
}
#endif

// Polls until `done` holds or PATIENCE has passed; returns whether it held.
template <typename Condition>
bool eventually(Condition done) {
  Clock::time_point give_up = Clock::now() + PATIENCE;
  while (!done()) {
    if (Clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

struct HangCase {
  const char* test;
  bool isolated;  // the whole run in the isolated mode
};

class ChildLifetime : public ScratchDirTest {};

TEST_F(ChildLifetime, AHungChildEndsWhenItsRunIsKilled) {
  const HangCase cases[] = {{"sleeps", true}, {"sleeps_past_a_timeout", false}};
  for (const HangCase& c : cases) {
    SCOPED_TRACE(c.test);
    subprocess::SpawnSpec spec;
    spec.program = program_path("hung_children");
    spec.args = {"--exact", c.test, "--test-threads", "1"};
    spec.env = {{"HUNG_CHILDREN_DIR", dir_.string()},
                {"TESTRUN_ISOLATE", c.isolated ? std::optional<std::string>("1") : std::nullopt},
                {"TESTRUN_ISOLATED_CHILD", std::nullopt},
                {"TESTRUN_PARENT_PROCESS", std::nullopt}};
    spec.in = spec.out = spec.err = subprocess::Stdio::inherit;
    // In this process's group, so that the kill below reaches the run alone, never its child.
    spec.own_group = false;
    auto spawned = subprocess::Child::spawn(spec);
    ASSERT_TRUE(std::holds_alternative<subprocess::Child>(spawned));
    auto& run = std::get<subprocess::Child>(spawned);

    // The test runs in a child of the run once that child has told its number.
    const std::string told = path(c.test);
    bool started = eventually([&] { return !read_file(told).empty(); });
    std::int64_t child = started ? std::stoll(read_file(told)) : 0;
    if (!started) run.kill_and_reap();
    ASSERT_TRUE(started) << "the hung test never started";
    ASSERT_NE(child, run.pid()) << "the test ran in the run's own process";

    run.kill_and_reap();
    ASSERT_FALSE(run.try_wait().index() == 0);
    const bool ended = eventually([&] { return !process_alive(child); });
    if (!ended) kill_process(child);
    EXPECT_TRUE(ended) << "the child " << child << " outlived its run";
  }
}

}  // namespace
}  // namespace runner_test

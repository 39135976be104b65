// Threads of the operating system's own: start, join, and moves of the handle.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "platform/os_thread.h"

namespace runner {
namespace {

struct CountingTask final : ThreadTask {
  std::atomic<int> runs{0};
  void run() override { ++runs; }
};

TEST(OsThread, RunsTheTaskAndJoinWaitsForIt) {
  CountingTask task;
  SpawnError error = SpawnError::other;
  std::string error_text;
  std::vector<OsThread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.push_back(start_os_thread(task, 64 * 1024, error, error_text));
    ASSERT_TRUE(threads.back()) << error_text;
    EXPECT_EQ(error, SpawnError::none);
  }
  for (OsThread& thread : threads) thread.join();
  EXPECT_EQ(task.runs.load(), 3);
  for (const OsThread& thread : threads) EXPECT_FALSE(thread);
  OsThread moved_from = start_os_thread(task, 0, error, error_text);  // 0: the system's least
  OsThread moved_to = std::move(moved_from);
  EXPECT_FALSE(moved_from);  // NOLINT(bugprone-use-after-move): moving leaves it empty
  ASSERT_TRUE(moved_to);
  moved_to.join();
  EXPECT_EQ(task.runs.load(), 4);
}

}  // namespace
}  // namespace runner

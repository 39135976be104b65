#include "engine/slow_test_limit.h"

#include <atomic>
#include <cstdint>

#include "report/time_options.h"

namespace runner {
namespace {

// Read by every running test's watcher, set only by the runner's own tests.
std::atomic<std::int64_t> slow_limit_ns{
    std::chrono::nanoseconds(std::chrono::seconds(SLOW_TEST_SECONDS)).count()};

}  // namespace

std::chrono::nanoseconds slow_test_limit() {
  return std::chrono::nanoseconds(slow_limit_ns.load());
}

void set_slow_test_limit(std::chrono::nanoseconds limit) {
  slow_limit_ns = limit.count();
}

}  // namespace runner

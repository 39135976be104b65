// How long a test runs before it is reported as slow (60 s; tests of the runner lower it).
#pragma once

#include <chrono>

namespace runner {

std::chrono::nanoseconds slow_test_limit();
void set_slow_test_limit(std::chrono::nanoseconds limit);

}  // namespace runner

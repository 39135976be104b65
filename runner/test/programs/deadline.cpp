// Tests for a run that a test engine's time-out cuts short: run one after another, the first
// passes, the second outlasts any short time-out, and the third cannot start before it ends.
//   a_quick         passes at once
//   b_sleeps        writes a line (and "DEADLINE_NOTE is VALUE" when that variable is set),
//                   then sleeps a minute; with DEADLINE_HEARTBEAT_FILE set it appends a byte to
//                   that file every 50 ms meanwhile, so that a test can tell whether the
//                   process that runs it is still alive
//   c_never_starts  passes
#include <runner/runner.h>
#include <runner/test.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace {

constexpr std::chrono::milliseconds BEAT{50};

void sleep_a_minute() {
  const char* heartbeat = std::getenv("DEADLINE_HEARTBEAT_FILE");
  auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < end) {
    if (heartbeat != nullptr) {
      if (std::FILE* file = std::fopen(heartbeat, "ab")) {
        std::fputc('.', file);
        std::fclose(file);
      }
    }
    std::this_thread::sleep_for(BEAT);
  }
}

}  // namespace

RUNNER_TEST(a_quick) {
  runner::check_eq(1 + 1, 2);
}

RUNNER_TEST(b_sleeps) {
  std::cout << "b_sleeps has started\n";
  if (const char* note = std::getenv("DEADLINE_NOTE"))
    std::cout << "DEADLINE_NOTE is " << note << "\n";
  sleep_a_minute();
}

RUNNER_TEST(c_never_starts) {
  runner::check_eq(2 + 2, 4);
}

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}

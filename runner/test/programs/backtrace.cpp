// A test that fails two named functions below its body, and one that passes, for
// backtrace_test.cpp: the failure's backtrace must show both functions, innermost first.
#include <runner/test.h>

#include <string>

namespace backtrace_fixture {

int innermost_step(int depth);
int middle_step(int depth);

// Every step calls the next through one of these, so that the optimiser can neither inline a
// step into its caller nor turn the call into a jump: each step keeps a frame of its own.
int (*volatile to_innermost)(int) = &innermost_step;
int (*volatile to_middle)(int) = &middle_step;

int innermost_step(int depth) {
  runner::fail("gave up " + std::to_string(depth) + " steps down");
}

int middle_step(int depth) {
  return to_innermost(depth + 1) + 1;
}

}  // namespace backtrace_fixture

RUNNER_TEST(fails_two_steps_down) {
  runner::check_eq(backtrace_fixture::to_middle(1), 0);
}

RUNNER_TEST(passes) {}

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}

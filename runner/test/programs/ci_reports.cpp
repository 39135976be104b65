// A test of each way a test can end, for the report files a CI reads:
//   a_passes
//   b_fails_a_check          prints a line, then its check that 2 + 2 == 5 fails
//   c_fails_unexpectedly     is to fail with "expected words" and fails with other words
//   d_ignored_with_reason    ignored: "needs a network"
//   e_ignored_plainly        ignored, without a reason
//   f_skips_itself           skips itself: "no device here"
//   g_times_out              sleeps 30 s, past its timeout of 300 ms
//   z_crashes                writes through a null pointer: a crash, which ends a run on
//                            threads (the last test of a serial run) and only its own child in
//                            the isolated mode
#include <runner/runner.h>
#include <runner/test.h>

#include <chrono>
#include <iostream>
#include <thread>

RUNNER_TEST(a_passes) {
  runner::check_eq(2 * 2, 4);
}

RUNNER_TEST(b_fails_a_check) {
  std::cout << "about to check a sum\n";
  runner::check_eq(2 + 2, 5);
}

RUNNER_TEST(c_fails_unexpectedly, .should_fail_with = "expected words") {
  runner::fail("other words");
}

RUNNER_TEST(d_ignored_with_reason, .ignore = "needs a network") {}

RUNNER_TEST(e_ignored_plainly, .ignore = "") {}

RUNNER_TEST(f_skips_itself) {
  runner::skip("no device here");
}

RUNNER_TEST(g_times_out, .timeout = runner::milliseconds(300)) {
  std::this_thread::sleep_for(std::chrono::seconds(30));
}

RUNNER_TEST(z_crashes) {
  // Read at run time and written through a volatile: the compiler can neither drop the write
  // nor make a trap of its own of it.
  volatile int* volatile target = nullptr;
  *target = 1;
}

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}

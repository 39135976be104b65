// Tests that print what looks like the runner's summary of a skipped run, then pass or fail, and
// tests that skip themselves, in this process or in one of their own: under CTest
// (consumers/skip_project) only the program's own summary may make a test skipped.
#include <runner/test.h>

#include <iostream>

namespace {

void print_a_summary_line() {
  std::cout << "nested: test result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 0 filtered "
               "out; finished in 0.00s\n\n";
}

}  // namespace

RUNNER_TEST(fails_after_a_summary_line) {
  print_a_summary_line();
  RUNNER_CHECK(1 == 2);
}

RUNNER_TEST(passes_after_a_summary_line) {
  print_a_summary_line();
}

RUNNER_TEST(skips_itself) {
  runner::skip("skipped at run time");
}

RUNNER_TEST(fails_in_its_own_process_after_a_summary_line, .timeout = runner::seconds(60)) {
  print_a_summary_line();
  runner::fail("failed after printing a summary line");
}

RUNNER_TEST(skips_itself_in_its_own_process, .timeout = runner::seconds(60)) {
  runner::skip("skipped at run time");
}

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}

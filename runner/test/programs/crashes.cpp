// Tests that end the process they run in, between tests that pass and one that fails: for the
// isolated mode (each test in a child process) and for the in-process crash handling.
//   crash::segfault          an invalid write through a null pointer (SIGSEGV, access violation)
//   crash::abort             std::abort, after a line on standard error
//   crash::exit              std::exit(3)
//   crash::thread_exception  an exception escaping a plain std::thread (std::terminate)
//   hang::sleeps             sleeps a minute; ignored unless run with --include-ignored
//   ignored_passes           passes; ignored unless run with --include-ignored
//   quoting::...             passes; its name holds quotes, backslashes and spaces
#include <runner/test.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace {

struct Action {
  const char* name;
  void (*run)();
};

void write_through_null() {
  // The pointer's value is read at run time and the write is volatile, so the compiler can
  // neither drop the write nor turn it into a trap of its own.
  volatile int* volatile target = nullptr;
  *target = 1;
}

void abort_with_note() {
  std::fputs("aborting on purpose\n", stderr);
  std::abort();
}

void exit_with_three() {
  std::exit(3);
}

void throw_on_plain_thread() {
  std::thread([] { throw std::runtime_error("escaped from a helper thread"); }).join();
}

constexpr Action crashes[] = {{"segfault", write_through_null},
                              {"abort", abort_with_note},
                              {"exit", exit_with_three},
                              {"thread_exception", throw_on_plain_thread}};

void sleep_a_minute() {
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

constexpr Action hangs[] = {{"sleeps", sleep_a_minute}};

// Quotes with and without backslashes before them, spaces, and a backslash at the end: the
// word a Windows command line takes the most care to quote.
constexpr Action quoted_names[] = {{R"(say \"hi\" to "you" \)", [] {}}};

}  // namespace

RUNNER_TEST(a_passes) {
  std::cout << "a_passes has passed\n";
  runner::check_eq(1 + 1, 2);
}

RUNNER_TEST(b_fails) {
  std::cout << "b_fails is about to fail\n";
  runner::check_eq(2 + 2, 5, "arithmetic");
}

RUNNER_TEST_TABLE(crash, crashes) {
  row.run();
}

RUNNER_TEST_TABLE(hang, hangs, .ignore = "sleeps a minute") {
  row.run();
}

RUNNER_TEST(ignored_passes, .ignore = "passes when run") {}

RUNNER_TEST_TABLE(quoting, quoted_names) {
  row.run();
}

RUNNER_TEST(z_passes) {
  runner::check_eq(3 * 3, 9);
}

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}

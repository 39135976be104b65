// Failures that the code under test catches, failures and exceptions on helper threads, and
// tests given as bodies with state: a registry built by hand, run by runner_main.
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "runner/runner.h"

namespace {

using runner::TestEntry;
using Opt = std::optional<std::string>;

// The handler swallows what fail throws, and the nullopt returned afterwards is also what a
// passing test returns, so the return value shows no trace of the failure.
Opt caught_by_catch_all() {
  try {
    runner::fail("swallowed by catch (...)");
  } catch (...) {
    std::cout << "the failure was caught\n";
  }
  return std::nullopt;
}

// What fail throws does not derive from std::exception, so this handler does not match, and
// neither its output line nor the return below is reached.
Opt passes_std_exception_handlers() {
  try {
    runner::fail("not a std::exception");
  } catch (const std::exception& error) {
    std::cout << "caught as a std::exception: " << error.what() << "\n";
  }
  return std::nullopt;
}

// Code under test that turns every error into a status it then ignores.
Opt swallowed_under_expected_text() {
  try {
    runner::fail("disk full on /tmp");
  } catch (...) {
  }
  return std::nullopt;
}

// The first failure is swallowed and the second leaves the test. The entry expects the text "first
// failure", which the second message does not contain. No return is needed because fail never
// returns.
Opt first_failure_counts() {
  try {
    runner::fail("the first failure");
  } catch (...) {
  }
  runner::fail("the second failure");
}

// An exception that leaves a thread's function ends the whole process, so the wrapper has to stop
// the failure inside the helper. The 7 travels through std::thread to the lambda's n. Joining
// before the return matters too, since destroying a joinable thread also terminates.
Opt helper_thread_fails() {
  std::thread helper(runner::in_this_capture([](int n) {
                       std::cout << "helper thread got " << n << "\n";
                       runner::fail("the helper failed");
                     }),
                     7);
  helper.join();
  std::cout << "the test went on\n";
  return std::nullopt;
}

Opt helper_thread_throws() {
  std::thread helper(runner::in_this_capture([] { throw std::runtime_error("helper boom"); }));
  helper.join();
  return std::nullopt;
}

// A table row as a test body.
class SumRow final : public runner::TestBody {
 public:
  constexpr SumRow(int a, int b, int sum) : a_(a), b_(b), sum_(sum) {}
  void run() const override {
    std::cout << a_ << " + " << b_ << "\n";
    if (a_ + b_ != sum_) runner::fail("expected " + std::to_string(sum_));
  }

 private:
  int a_, b_, sum_;
};

// The rows are at namespace scope because the entries keep their addresses. 2 + 3 matches its sum,
// while 2 + 2 gives 4 and fails with "expected 5".
constexpr SumRow RIGHT_SUM(2, 3, 5);
constexpr SumRow WRONG_SUM(2, 2, 5);

TestEntry test(const char* name, runner::TestFunction fn) {
  TestEntry e;
  e.name = name;
  e.source_path = "runner/test/programs/failure_paths.cpp";
  e.start_line = 1;
  e.start_col = 1;
  e.test = fn;
  return e;
}

// Stores only the row's address, so the row must outlive the run. A temporary would bind to this
// parameter and leave the entry dangling.
TestEntry body(const char* name, const runner::TestBody& row) {
  TestEntry e = test(name, nullptr);
  e.body = &row;
  return e;
}

TestEntry expecting(TestEntry e, const char* text) {
  e.expected_failure = {runner::ExpectedFailureKind::with_message, text};
  return e;
}

const TestEntry ENTRIES[] = {
    test("a_caught_by_catch_all", caught_by_catch_all),
    test("b_passes_std_exception_handlers", passes_std_exception_handlers),
    expecting(test("c_swallowed_under_expected_text", swallowed_under_expected_text), "disk full"),
    expecting(test("d_first_failure_counts", first_failure_counts), "first failure"),
    test("e_helper_thread_fails", helper_thread_fails),
    test("f_helper_thread_throws", helper_thread_throws),
    body("g_body_passes", RIGHT_SUM),
    body("h_body_fails", WRONG_SUM),
};

}  // namespace

int main(int argc, char** argv) {
  // The registry points into ENTRIES rather than copying it, which holds because that array has
  // static storage.
  std::vector<const TestEntry*> registry;
  for (const TestEntry& e : ENTRIES) registry.push_back(&e);
  return runner::runner_main(runner::utf8_arguments(argc, argv), registry);
}

// The ways of writing tests, each failing where its report is the point, for idioms_test.cpp to
// compare with expected files: decomposed conditions, non-fatal checks, notes, fixtures, typed
// tests, skips, crash expectations, timeouts and namespaces.
#include <runner/test.h>

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Off by one: the loop stops before n.
int factorial(int n) {
  int result = 1;
  for (int i = 2; i < n; ++i) result *= i;
  return result;
}

}  // namespace

// factorial(2) never enters its loop and gives 1, so the report has 1 and 2 to show.
RUNNER_TEST(check_shows_the_expression_and_both_values) {
  RUNNER_CHECK(factorial(2) == 2);
}

RUNNER_TEST(check_of_a_single_value_shows_its_text) {
  std::vector<int> empty;
  RUNNER_CHECK(!empty.empty());
}

// The first condition passes on its left side alone, and the second fails on its left side alone.
// Short-circuiting therefore keeps the null pointer from being read in both.
RUNNER_TEST(check_joined_by_and_shows_its_text) {
  int* none = nullptr;
  RUNNER_CHECK(none == nullptr || *none == 1);
  RUNNER_CHECK(none != nullptr && *none == 1);
}

// The values are 2, 6, 24 and 120, so all four expectations fail. None of them ends the test, and
// the last line is still printed.
RUNNER_TEST(expect_reports_every_failure_in_order) {
  RUNNER_EXPECT(factorial(3) == 6);
  RUNNER_EXPECT(factorial(4) == 24);
  RUNNER_EXPECT(factorial(5) >= 100);
  runner::expect_eq(factorial(6), 720, "six");
  std::cout << "the test went on to its end\n";
}

// factorial(1) is 1, so the expectation fails and the test goes on. The check then compares 120
// with 100 and ends it.
RUNNER_TEST(expect_then_check_shows_both) {
  RUNNER_EXPECT(factorial(1) != 1);
  runner::check_lt(factorial(6), 100);
  std::cout << "not reached\n";
}

// Only row 2 fails, as 2 * 2 is 4. The notes are kept in variables so that they last to the end of
// their scopes: row_note for one iteration, outer for the whole loop.
RUNNER_TEST(notes_tell_the_failing_iteration) {
  auto outer = runner::note("table of squares");
  for (int row = 0; row < 4; ++row) {
    auto row_note = runner::note("row ", row);
    RUNNER_EXPECT(row * row != 4);
  }
}

// The first difference is rounding error, far below 1e-12, and passes. The second is 0.14159,
// above the allowed 0.1.
RUNNER_TEST(check_near_shows_the_difference) {
  runner::expect_near(0.1 + 0.2, 0.3, 1e-12);
  runner::check_near(3.14159, 3.0, 0.1);
}

namespace {

struct Numbers {
  std::vector<int> values;
  void set_up() { values = {1, 2, 3}; }
  // Prints before it checks, so the line appears even when the check fails. A test that changes
  // the number of values fails here, after its body has ended.
  void tear_down() {
    std::cout << "tear_down ran\n";
    runner::check_eq(values.size(), 3u, "three values at the end");
  }
};

// The hooks are protected here but public in Numbers, so the fixture macro has to work with both.
struct NoDatabase {
 protected:
  void set_up() { runner::fail("no database to connect to"); }
  void tear_down() { std::cout << "tear_down after a failed set_up\n"; }
};

}  // namespace

RUNNER_TEST_F(Numbers, fixture_body_sees_what_set_up_made) {
  runner::check_eq(values.size(), 3u);
  runner::check_eq(values.front(), 1);
}

RUNNER_TEST_F(Numbers, fixture_tear_down_fails) {
  values.push_back(4);
}

// Clearing leaves 0 values for tear_down to reject, and the body fails by itself because
// factorial(3) is 2.
RUNNER_TEST_F(Numbers, fixture_body_and_tear_down_both_fail) {
  values.clear();
  runner::check_eq(factorial(3), 6);
}

RUNNER_TEST_F(NoDatabase, fixture_set_up_fails) {
  std::cout << "body after a failed set_up\n";
}

struct Limit {
  const char* name;
  std::size_t count;
};
// Against the three values from set_up, 3 passes and 5 fails.
constexpr Limit limits[] = {{"within", 3}, {"beyond", 5}};

RUNNER_TEST_TABLE_F(Numbers, fixture_table_rows, limits) {
  runner::check_le(row.count, values.size(), row.name);
}

RUNNER_TEST_TYPED(typed_zero_is_default, runner::types<int, long, std::string>) {
  runner::check_eq(T{}, T());
  std::cout << "size " << sizeof(T) << "\n";
}

RUNNER_TEST(skips_itself) {
  runner::skip("needs a network");
}

// expect_eq records 2 against 6 and lets the body continue, which is how the skip comes after a
// failure.
RUNNER_TEST(skip_after_a_failure_fails) {
  runner::expect_eq(factorial(3), 6);
  runner::skip("too late to skip");
}

RUNNER_TEST(crashes_as_expected, .should_crash = true) {
  std::cout << "about to write through a null pointer\n";
  // Volatile keeps the compiler from dropping the write as one without effect.
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

RUNNER_TEST(should_crash_but_passes, .should_crash = true) {}

// Fails by an ordinary check, 2 against 6, which is not a crash.
RUNNER_TEST(should_crash_but_fails, .should_crash = true) {
  runner::check_eq(factorial(3), 6);
}

RUNNER_TEST(runs_past_its_timeout, .timeout = runner::milliseconds(300)) {
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

RUNNER_TEST(escaping_exception_shows_its_type) {
  throw std::out_of_range("row 7 of 3");
}

namespace geometry {

RUNNER_TEST(area) {
  runner::check_eq(2 * 3, 6);
}

namespace {
// Unnamed namespaces are no part of the name.
RUNNER_TEST(perimeter) {
  runner::check_eq(2 * (2 + 3), 10);
}
}  // namespace

}  // namespace geometry

namespace algebra {

// A second test named area, in a namespace of its own.
RUNNER_TEST(area) {
  // Passes because of the early loop end: 2 * 3 is 6. A factorial that included n would give 24
  // and break this test.
  runner::check_eq(factorial(4), 6);
}

}  // namespace algebra

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}

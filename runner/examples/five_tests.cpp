// The five common cases: a test with checks, a table, an expected failure, an ignored test.
#include <runner/test.h>

RUNNER_TEST(adds_up) {
  runner::check_eq(2 + 2, 4);
  runner::check_ne(2 + 2, 5, "arithmetic");
  RUNNER_CHECK(2 + 2 < 5);
}
constexpr int numbers[] = {-2, -1, 0, 3};
RUNNER_TEST_TABLE(square_is_not_negative, numbers) {
  runner::check_ge(row * row, 0);
}
RUNNER_TEST(sums_of_tenths_are_exact, .should_fail = true) {
  runner::check_eq(0.1 + 0.2, 0.3);
}
RUNNER_TEST(needs_network, .ignore = "no network here") {}

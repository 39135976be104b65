// The five common cases: checks, a table, an expected exception, an expected failure and an
// ignored test.
#include <runner/test.h>

#include <stdexcept>
#include <vector>

RUNNER_TEST(adds_up) {
  RUNNER_EXPECT(2 + 2 == 4);  // a failure is reported, the test goes on
  RUNNER_CHECK(2 + 2 < 5);    // a failure ends the test
  runner::check_near(0.1 + 0.2, 0.3, 1e-9);
}
constexpr int numbers[] = {-2, -1, 0, 3};
RUNNER_TEST_TABLE(square_is_not_negative, numbers) {
  RUNNER_CHECK(row * row >= 0);
}
RUNNER_TEST(at_checks_its_index) {
  runner::check_throws<std::out_of_range>([] { return std::vector<int>(2).at(2); });
}
RUNNER_TEST(sums_of_tenths_are_exact, .should_fail = true) {
  RUNNER_CHECK(0.1 + 0.2 == 0.3);
}
RUNNER_TEST(needs_network, .ignore = "no network here") {}

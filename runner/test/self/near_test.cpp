// check_near and expect_near: integers of any types compared exactly, floating-point numbers
// in a type that holds every operand, and failures that show each value as it is.
#include <runner/test.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t uint64_max = std::numeric_limits<std::uint64_t>::max();

}  // namespace

RUNNER_TEST(near_integers_of_any_types_within_their_tolerance) {
  runner::check_near(uint64_max, uint64_max - 5, 5);
  runner::check_near(int64_min, int64_max, uint64_max);
  runner::check_near(-1, 1u, 2);
  runner::check_near(int64_max, int64_max - 1, 1.0);
  runner::check_near(int64_max, int64_max - 1, 1.5f);
  runner::check_near(int64_min, uint64_max, 1e30);
  runner::check_near(7, 7, -1);
  runner::check_near('a', 98, 1u);
}

RUNNER_TEST(near_integers_one_apart_with_no_tolerance,
            .should_fail_with =
                "  left: 9223372036854775807\n right: 9223372036854775806\n"
                " tolerance: 0\n difference: 1") {
  runner::check_near(int64_max, int64_max - 1, 0);
}

RUNNER_TEST(near_integers_further_apart_than_64_bits_hold,
            .should_fail_with =
                "  left: 18446744073709551615\n right: -9223372036854775808\n"
                " tolerance: 18446744073709551615\n"
                " difference: 27670116110564327423") {
  runner::check_near(uint64_max, int64_min, uint64_max);
}

RUNNER_TEST(near_integers_with_a_fractional_tolerance,
            .should_fail_with =
                "  left: 9223372036854775807\n right: 9223372036854775806\n"
                " tolerance: 0.5\n difference: 1") {
  runner::expect_near(int64_max, int64_max - 1, 0.5);
}

RUNNER_TEST(near_integers_and_a_negative_tolerance,
            .should_fail_with = "tolerance: -1\n difference: 1") {
  runner::check_near(std::uint8_t{1}, std::int8_t{2}, -1);
}

// A float holds integers exactly only up to 2^24: the comparison takes a wider type.
RUNNER_TEST(near_integer_and_float_compared_in_a_type_that_holds_both,
            .should_fail_with =
                "  left: 16777217\n right: 16777216\n tolerance: 0.5\n"
                " difference: 1") {
  runner::check_near(16777217, 16777216.0f, 0.5f);
}

RUNNER_TEST(near_float_and_double_that_show_alike_show_their_types,
            .should_fail_with =
                "  left: 0.1 (float)\n right: 0.1 (double)\n tolerance: 0\n"
                " difference: 1.4901161138336505e-09") {
  runner::check_near(0.1f, 0.1, 0);
}

RUNNER_TEST(near_doubles_as_before, .should_fail_with =
                                        "  left: 3.14159\n right: 3\n"
                                        " tolerance: 0.1\n"
                                        " difference: 0.14158999999999988") {
  runner::check_near(3.14159, 3.0, 0.1);
}

RUNNER_TEST(check_shows_a_float_and_a_double_apart,
            .should_fail_with = "  left: 0.1 (float)\n right: 0.1 (double)") {
  RUNNER_CHECK(0.1f == 0.1);
}

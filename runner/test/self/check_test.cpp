// The checks: comparisons that hold across types, and check_throws handing back the exception.
#include <runner/test.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

RUNNER_TEST(check_integers_compare_by_value) {
  runner::check_lt(-1, 0u);
  runner::check_gt(0u, -1);
  runner::check_ne(std::numeric_limits<std::uint64_t>::max(), -1);
  runner::check_eq(std::int8_t{-1}, std::int64_t{-1});
  runner::check_le(std::uint16_t{7}, 7L);
  runner::check_ge(std::numeric_limits<std::uint32_t>::max(), std::int64_t{-5});
  runner::check_eq('A', 65u);
  runner::check_lt(U'\U0001F426', 0x20000);
}

RUNNER_TEST(check_c_strings_compare_by_content) {
  std::string text = "corvel";
  char copy[] = "corvel";
  const char* pointer = text.c_str();
  runner::check_eq(copy, pointer);
  runner::check_eq(pointer, "corvel");
  runner::check_eq(text, copy);
  runner::check_lt(pointer, "corvid");
  runner::check_ge(std::string_view("b"), "a");
}

RUNNER_TEST(check_null_c_strings_come_before_any_text) {
  const char* none = nullptr;
  runner::check_same(none, static_cast<const char*>(nullptr));
  runner::check_ne(none, "");
  runner::check_lt(none, "");
  runner::check_eq(none, nullptr);
}

RUNNER_TEST(check_accepts_conditions_with_commas) {
  RUNNER_CHECK(std::is_same_v<std::optional<int>, std::optional<int>>);
}

RUNNER_TEST(check_fails_when_the_condition_is_false,
            .should_fail_with = "assertion failed: 1 + 1 == 3") {
  RUNNER_CHECK(1 + 1 == 3);
}

RUNNER_TEST(check_comparison_fails_with_both_values,
            .should_fail_with = "assertion `left < right` failed: order\n  left: 3\n right: -4") {
  runner::check_lt(3, -4, "order");
}

RUNNER_TEST(check_throws_returns_the_exception) {
  std::out_of_range error =
      runner::check_throws<std::out_of_range>([] { throw std::out_of_range("index 9"); });
  runner::check_eq(std::string_view(error.what()), "index 9");
}

RUNNER_TEST(check_throws_catches_by_base_class) {
  std::logic_error error =
      runner::check_throws<std::logic_error>([] { throw std::invalid_argument("empty id"); });
  runner::check_eq(std::string_view(error.what()), "empty id");
}

RUNNER_TEST(check_throws_takes_values_of_any_type) {
  runner::check_eq(runner::check_throws<int>([] { throw 7; }), 7);
}

RUNNER_TEST(check_throws_fails_when_nothing_is_thrown,
            .should_fail_with =
                "expected an exception of type `std::system_error`, but nothing "
                "was thrown") {
  runner::check_throws<std::system_error>([] {});
}

RUNNER_TEST(check_throws_fails_on_another_exception,
            .should_fail_with = "but an exception of type `std::runtime_error` was thrown: boom") {
  runner::check_throws<std::logic_error>([] { throw std::runtime_error("boom"); });
}

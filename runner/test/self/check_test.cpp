// The checks: comparisons that hold across types, and check_throws handing back the exception.
#include <runner/test.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

// The built-in operators convert -1 to unsigned when the other side is unsigned and at least as
// wide as int. Then -1 < 0u is false and the largest 64-bit value equals -1; the checks must go by
// the mathematical values instead.
RUNNER_TEST(check_integers_compare_by_value) {
  runner::check_lt(-1, 0u);
  runner::check_gt(0u, -1);
  runner::check_ne(std::numeric_limits<std::uint64_t>::max(), -1);
  runner::check_eq(std::int8_t{-1}, std::int64_t{-1});
  runner::check_le(std::uint16_t{7}, 7L);
  runner::check_ge(std::numeric_limits<std::uint32_t>::max(), std::int64_t{-5});
  runner::check_eq('A', 65u);
  // A char32_t against an int: the code point 0x1F426 is below 0x20000.
  runner::check_lt(U'\U0001F426', 0x20000);
}

// The array, the string's buffer and the literal lie at different addresses, so a comparison of
// pointers would fail here although the characters are equal.
RUNNER_TEST(check_c_strings_compare_by_content) {
  std::string text = "corvel";
  char copy[] = "corvel";
  const char* pointer = text.c_str();
  runner::check_eq(copy, pointer);
  runner::check_eq(pointer, "corvel");
  runner::check_eq(text, copy);
  // The texts part at index 4, where 'e' comes before 'i'.
  runner::check_lt(pointer, "corvid");
  runner::check_ge(std::string_view("b"), "a");
}

// A null pointer has a place in the order instead of being read as text: equal to another null,
// different from the empty string and less than it.
RUNNER_TEST(check_null_c_strings_come_before_any_text) {
  const char* none = nullptr;
  runner::check_same(none, static_cast<const char*>(nullptr));
  runner::check_ne(none, "");
  runner::check_lt(none, "");
  runner::check_eq(none, nullptr);
}

// The preprocessor splits macro arguments at commas that only angle brackets, braces or square
// brackets enclose. The macros therefore have to put the pieces together again; the third check,
// in parentheses of its own, arrives as one argument.
RUNNER_TEST(check_accepts_conditions_with_commas) {
  RUNNER_CHECK(std::is_same_v<std::optional<int>, std::optional<int>>);
  std::pair<int, int> pair{1, 2};
  RUNNER_CHECK(std::pair<int, int>{1, 2} == pair);
  RUNNER_CHECK((std::pair<int, int>{1, 2} == pair));
  RUNNER_CHECK(std::max(1, 3) == 3);
  RUNNER_EXPECT([pair, three = 3] { return pair.second + 1 == three; }());
}

namespace {

// The verdict of RUNNER_CHECK's split on a condition, taken without failing the test.
#define CHECK_VERDICT(...)                                                                 \
  [&] {                                                                                    \
    bool held = true;                                                                      \
    auto record = [&](const char*, const auto&, runner::SourceLocation) { held = false; }; \
    RUNNER_DETAIL_CHECK(record, __VA_ARGS__);                                              \
    return held;                                                                           \
  }()

// Holds the same condition judged twice: by CHECK_VERDICT, and by plain C++ with the grouping
// spelled out or the result written down.
struct Verdicts {
  const char* condition;
  bool checked;
  bool as_cpp_groups_it;
};

}  // namespace

// &, | and ^ bind looser than the comparisons: each condition is judged as C++ groups it.
RUNNER_TEST(check_judges_bitwise_conditions_as_written) {
  // 6 has bits 2 and 4 set and bit 1 clear, so flags & 1 is false while flags & 2 and flags & 4
  // are true.
  int flags = 6, one = 1, two = 2;
  bool yes = true, no = false;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
  // Some rows turn on precedence: in one != 1 ^ flags & 4 the & goes first, giving 0 ^ 4, which is
  // true; one == 1 ^ two == 2 is true ^ true, hence false.
  const Verdicts table[] = {
      {"flags & 1", CHECK_VERDICT(flags & 1), (flags & 1) != 0},
      {"flags & 2", CHECK_VERDICT(flags & 2), (flags & 2) != 0},
      {"flags & 1 == 1", CHECK_VERDICT(flags & 1 == 1), (flags & (1 == 1)) != 0},
      {"flags ^ 6", CHECK_VERDICT(flags ^ 6), (flags ^ 6) != 0},
      {"one | 0", CHECK_VERDICT(one | 0), (one | 0) != 0},
      {"no | no", CHECK_VERDICT(no | no), false},
      {"yes ^ yes", CHECK_VERDICT(yes ^ yes), false},
      {"one == 2 | two == 2", CHECK_VERDICT(one == 2 | two == 2), true},
      {"one == 1 & two == 3", CHECK_VERDICT(one == 1 & two == 3), false},
      {"one == 1 ^ two == 2", CHECK_VERDICT(one == 1 ^ two == 2), false},
      {"one != 1 ^ flags & 4", CHECK_VERDICT(one != 1 ^ flags & 4),
       ((one != 1) ^ (flags & 4)) != 0},
      {"flags & 4 && one < two", CHECK_VERDICT(flags & 4 && one < two), true},
      {"one & two | flags", CHECK_VERDICT(one & two | flags), ((one & two) | flags) != 0},
  };
#pragma GCC diagnostic pop
  for (const Verdicts& row : table) {
    // The note needs a named variable, which lasts to the end of the round; a temporary would be
    // gone before the comparison.
    auto row_note = runner::note(row.condition);
    runner::expect_eq(row.checked, row.as_cpp_groups_it);
  }
}

// 6 & 8 is 0, so the check fails, and the message quotes the condition as it was written.
RUNNER_TEST(check_bitwise_condition_fails_with_its_text,
            .should_fail_with = "assertion failed: flags & 8") {
  int flags = 6;
  RUNNER_CHECK(flags & 8);
}

RUNNER_TEST(check_takes_volatile_operands) {
  volatile int level = 1;
  volatile bool ready = true;
  RUNNER_CHECK(level == 1);
  RUNNER_CHECK(1 == level);
  RUNNER_CHECK(level < 2);
  RUNNER_CHECK(ready);
  // The operand is an int result, not a bool: 1 & 1 is 1, which counts as true.
  RUNNER_EXPECT(level & 1);
  runner::check_eq(level, 1);
  runner::expect_ne(2, level);
  // Compares the addresses of a volatile object, so pointers to volatile must be accepted too.
  runner::check_same(&level, &level);
}

// The value 1 has to be read from the volatile long and shown as a number next to the text of the
// condition.
RUNNER_TEST(check_volatile_comparison_fails_with_its_values,
            .should_fail_with = "assertion failed: level == 2\n  left: 1\n right: 2") {
  volatile long level = 1;
  RUNNER_CHECK(level == 2);
}

// The escape character, the carriage return and the right-to-left override could change how a
// terminal shows the report, so they appear as visible escapes. The expected text begins inside
// the message: should_fail_with needs only a part of it.
RUNNER_TEST(check_message_controls_are_escaped,
            .should_fail_with = "failed: red \\x1b[31m, over\\r, \\u{202e}mirrored\n  left: 1") {
  runner::check_eq(1, 2, "red \x1b[31m, over\r, \u202emirrored");
}

// A newline in the message stays a real line break, while the bell character beside it is escaped
// as \x07.
RUNNER_TEST(check_message_keeps_its_lines,
            .should_fail_with = "failed: first\nsecond \\x07\n  left: 1") {
  runner::check_eq(1, 2, "first\nsecond \a");
}

RUNNER_TEST(check_fails_when_the_condition_is_false,
            .should_fail_with = "assertion failed: 1 + 1 == 3") {
  RUNNER_CHECK(1 + 1 == 3);
}

// A named check shows its operator between left and right, then the caller's message, then both
// values.
RUNNER_TEST(check_comparison_fails_with_both_values,
            .should_fail_with = "assertion `left < right` failed: order\n  left: 3\n right: -4") {
  runner::check_lt(3, -4, "order");
}

// The exception comes back by value, so it can be examined after the handler is done.
RUNNER_TEST(check_throws_returns_the_exception) {
  std::out_of_range error =
      runner::check_throws<std::out_of_range>([] { throw std::out_of_range("index 9"); });
  runner::check_eq(std::string_view(error.what()), "index 9");
}

// invalid_argument derives from logic_error, so the handler for the base takes it. Copying into a
// logic_error keeps the text of what().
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

// runtime_error and logic_error are separate branches below std::exception, so this one does not
// match. The failure names the type that was thrown and adds its text.
RUNNER_TEST(check_throws_fails_on_another_exception,
            .should_fail_with = "but an exception of type `std::runtime_error` was thrown: boom") {
  runner::check_throws<std::logic_error>([] { throw std::runtime_error("boom"); });
}

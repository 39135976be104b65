// Tests written with the registration macros and the checks, whose output macros_test.cpp
// compares with expected files: every check failing in a test of its own, the ways values are
// shown, tables named three ways, the test options, and tests that pass.
#include <runner/test.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Neither streamable nor a range, so shown as its bytes.
struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};
// Not trivially copyable either, so shown by its type's name.
struct Label {
  std::string text;
  bool operator==(const Label&) const = default;
};
enum class Color : unsigned char { red = 1, green = 2 };

struct Case {
  const char* name;
  int input, expected;
};
// The last row is meant to fail: 3 doubled is 6, not 7.
constexpr Case doubling[] = {{"zero", 0, 0}, {"two", 2, 4}, {"wrong", 3, 7}};
constexpr int odd_numbers[] = {1, 3, 4};
// These rows have no name member, unlike those of doubling. Both satisfy x <= y, so the table
// passes.
constexpr Point points[] = {{0, 0}, {1, 2}};

}  // namespace

RUNNER_TEST(passes) {
  runner::check_eq(2 + 2, 4);
  // With the built-in operator, -1 would convert to the largest unsigned value and the comparison
  // would be false.
  runner::check_lt(-1, 0u, "integers compare by value");
  std::string name = "corvel";
  // An array of its own, so its address differs from name.c_str() and comparing pointers would
  // fail.
  char copy[] = "corvel";
  runner::check_eq(copy, name.c_str(), "C strings compare by content");
  runner::check_eq(name, "corvel");
  // The commas within braces split the macro's arguments, so RUNNER_CHECK must accept several and
  // join them again.
  RUNNER_CHECK(std::vector<int>{1, 2} == std::vector<int>{1, 2});
  // check_throws hands back the caught exception, so its message can be checked as well.
  auto error = runner::check_throws<std::out_of_range>([] { throw std::out_of_range("index 9"); });
  runner::check_eq(std::string_view(error.what()), "index 9");
}

RUNNER_TEST(check_eq_fails) {
  runner::check_eq(1 + 1, 3);
}
RUNNER_TEST(check_eq_fails_with_message) {
  runner::check_eq(1 + 1, 3, "arithmetic");
}
RUNNER_TEST(check_ne_fails) {
  runner::check_ne(4, 4);
}
RUNNER_TEST(check_lt_fails) {
  runner::check_lt(5, 5, "not less");
}
RUNNER_TEST(check_le_fails) {
  runner::check_le(6L, 5u);
}
// The built-in operator would call -1 greater than 0u after conversion. This fails only because
// integers compare by value.
RUNNER_TEST(check_gt_fails) {
  runner::check_gt(-1, 0u);
}
RUNNER_TEST(check_ge_fails) {
  runner::check_ge(1.5, 2.25, "halves");
}
RUNNER_TEST(runner_check_fails) {
  int a = 1, b = 2;
  RUNNER_CHECK(a + 1 == b * 2);
}

// The two strings cover a tab, quotes, a line feed, a backslash, a valid two-byte UTF-8 character,
// an ill-formed byte and a control character.
RUNNER_TEST(shows_strings_quoted) {
  std::string got = "tab\there \"quoted\"\n";
  runner::check_eq(got, "caf\xc3\xa9 \\ bad\xff\x01");
}
RUNNER_TEST(shows_chars_quoted) {
  runner::check_eq('a', '\'');
}
RUNNER_TEST(shows_bools) {
  runner::check_eq(true, false);
}
// The null pointer must be compared and shown without reading through it.
RUNNER_TEST(shows_null_pointers) {
  const char* none = nullptr;
  runner::check_eq(none, "text");
}
// 258 is 256 + 2, so its lowest byte equals that of 2 and the two points differ in a single byte.
RUNNER_TEST(shows_bytes_of_plain_structs) {
  runner::check_eq(Point{1, 2}, Point{1, 258}, "points");
}
// Uses check_ne on equal labels, since the type's name alone could not show a difference between
// them.
RUNNER_TEST(shows_type_names) {
  runner::check_ne(Label{"same"}, Label{"same"});
}
RUNNER_TEST(shows_ranges_and_enums) {
  runner::check_eq(std::vector<Color>{Color::red}, std::vector<Color>{Color::green});
}
RUNNER_TEST(shows_nested_ranges) {
  std::vector<std::vector<std::string>> got{{"a", "b"}, {}};
  runner::check_eq(got, std::vector<std::vector<std::string>>{{"a"}});
}

RUNNER_TEST(check_throws_gets_nothing) {
  runner::check_throws<std::invalid_argument>([] {});
}
// std::runtime_error is not a base or a child of std::invalid_argument, so the types do not match.
RUNNER_TEST(check_throws_gets_another_exception) {
  runner::check_throws<std::invalid_argument>([] { throw std::runtime_error("boom"); });
}
RUNNER_TEST(check_throws_gets_another_value) {
  runner::check_throws<std::invalid_argument>([] { throw 42; });
}
// Even when asked for std::exception, the base of the standard exceptions, check_throws must not
// take a runner failure for the expected one.
RUNNER_TEST(check_throws_lets_failures_through) {
  runner::check_throws<std::exception>([] { runner::fail("the inner failure"); });
}

RUNNER_TEST_TABLE(doubles, doubling) {
  runner::check_eq(row.input * 2, row.expected);
}
// The row is a plain int here, not a struct. 4 % 2 is 0, so the last row fails.
RUNNER_TEST_TABLE(is_odd, odd_numbers) {
  runner::check_eq(row % 2, 1, "even");
}
RUNNER_TEST_TABLE(by_index, points) {
  runner::check_le(row.x, row.y);
}
// The option covers every row: a row that ran would fail at once.
RUNNER_TEST_TABLE(ignored_table, odd_numbers, .ignore = "a whole table") {
  runner::fail("never runs");
}

RUNNER_TEST(ignored_with_reason, .ignore = "needs network") {}
RUNNER_TEST(ignored_without_reason, .ignore = "") {}
RUNNER_TEST(should_fail_fails, .should_fail = true) {
  runner::check_eq(1, 2);
}
RUNNER_TEST(should_fail_with_matching_text, .should_fail_with = "left == right") {
  runner::check_eq(1, 2);
}
// The body does fail, but its message lacks the wanted text, so the expectation is not met.
RUNNER_TEST(should_fail_with_other_text, .should_fail_with = "no such text") {
  runner::fail("another text");
}
// The empty body cannot fail, so the expected failure does not come.
RUNNER_TEST(should_fail_passes, .should_fail = true) {}
RUNNER_TEST(integration_kind, .kind = runner::TestKind::integration) {}

int main(int argc, char** argv) {
  // Must come before run_registered to be part of the run. The name is a string, so it can hold
  // "::", which a macro's identifier cannot.
  runner::register_test("registered::at_run_time", [] { runner::check_eq(1, 1); });
  return runner::run_registered(argc, argv);
}

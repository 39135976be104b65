// A user's tests: self-registering, table-driven, ignored and registered at start-up under a
// name no identifier can spell.
#include <runner/check.h>
#include <runner/test.h>

#include <string>

RUNNER_TEST(adds_up) {
  RUNNER_CHECK(1 + 1 == 2);
  runner::check_eq(std::string("corvel").size(), std::size_t{6});
}

RUNNER_TEST(waits_for_the_network, .ignore = "needs the network") {
  runner::fail("an ignored test ran");
}

namespace {

struct Sum {
  const char* name;
  int left;
  int right;
  int total;
};

constexpr Sum sums_table[] = {{"small", 1, 2, 3}, {"negative", -4, 1, -3}};

[[maybe_unused]] const bool quoted_name_registered =
    (runner::register_test("name with \"quotes\", spaces \\ and a backslash",
                           [] { runner::check_ne(std::string("a b"), std::string("a\\b")); }),
     true);

}  // namespace

RUNNER_TEST_TABLE(sums, sums_table) {
  runner::check_eq(row.left + row.right, row.total);
}

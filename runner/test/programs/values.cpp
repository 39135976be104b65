// Failures that show values exactly: integers in check_near, a float against a double, the
// first difference of two large ranges, text of the other character types, characters that
// would act on a terminal, and a range that holds itself.
#include <runner/test.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// A range whose elements are values of its own type: each holds itself.
struct HoldsItself {
  const HoldsItself* begin() const { return this; }
  const HoldsItself* end() const { return this + 1; }
  bool operator==(const HoldsItself&) const { return false; }
};

}  // namespace

RUNNER_TEST(near_64_bit_integers) {
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  runner::expect_near(most, most - 1, 0);
  runner::expect_near(std::numeric_limits<std::uint64_t>::max(),
                      std::numeric_limits<std::int64_t>::min(), 1u);
}

RUNNER_TEST(near_float_and_double) {
  runner::check_near(0.1f, 0.1, 1e-12);
}

RUNNER_TEST(float_against_double) {
  RUNNER_CHECK(0.1f == 0.1);
}

RUNNER_TEST(large_ranges_differing_in_the_last) {
  std::vector<int> left(100'000, 7);
  std::vector<int> right = left;
  right.back() = 8;
  RUNNER_CHECK(left == right);
}

RUNNER_TEST(text_of_other_character_types) {
  runner::expect_eq(std::u8string(u8"caf\u00e9"), std::u8string(u8"cafe"));
  runner::expect_eq(std::wstring(L"\U0001F426"), std::wstring(L"bird"));
  runner::expect_eq(std::u16string(u"a"), std::u16string{u'a', static_cast<char16_t>(0xdc00)});
  runner::expect_eq(U'\u00e9', U'e');
}

RUNNER_TEST(controls_that_act_on_a_terminal) {
  runner::check_eq(std::string("user\u202egnp.exe"), std::string("user.png"));
}

RUNNER_TEST(range_holding_itself) {
  RUNNER_CHECK(HoldsItself{} == HoldsItself{});
}

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}

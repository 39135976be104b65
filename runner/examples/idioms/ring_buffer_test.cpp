// The ring buffer's tests: a fixture, typed tests, pointer identity, an expected exception and
// an expected crash. Their namespace makes them ring::...
#include <runner/test.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "ring_buffer.h"

namespace ring {
namespace {

// A buffer of three slots, all taken by 1, 2 and 3, made afresh for each test.
struct FullBuffer {
  RingBuffer<int> buffer{3};

  void set_up() {
    for (int value : {1, 2, 3}) RUNNER_CHECK(buffer.push(value));
  }
  // Whatever the test did, the buffer still holds what it can hold.
  void tear_down() { RUNNER_CHECK(buffer.size() <= buffer.capacity()); }
};

// The i-th value of a typed test, distinct for each i, whatever the type.
template <class T>
T sample(int i) {
  if constexpr (std::is_arithmetic_v<T>) {
    return static_cast<T>(i * 3 + 1);
  } else {
    return T(static_cast<std::size_t>(i + 1), 'x');
  }
}

}  // namespace

RUNNER_TEST_F(FullBuffer, refuses_a_push_when_full) {
  RUNNER_CHECK(buffer.full());
  RUNNER_CHECK(!buffer.push(4));
  RUNNER_EXPECT(buffer.front() == 1);
  RUNNER_EXPECT(buffer.back() == 3);
}

RUNNER_TEST_F(FullBuffer, wraps_around_its_storage) {
  for (int next = 4; next < 10; ++next) {
    auto round = runner::note("pushing ", next);
    RUNNER_CHECK(buffer.pop() == next - 3);
    RUNNER_CHECK(buffer.push(next));
    RUNNER_EXPECT(buffer.back() == next);
  }
  RUNNER_CHECK(buffer.size() == 3u);
}

RUNNER_TEST_TYPED(keeps_values_in_order, runner::types<int, double, std::string>) {
  RingBuffer<T> buffer(4);
  for (int i = 0; i < 4; ++i) RUNNER_CHECK(buffer.push(sample<T>(i)));
  for (int i = 0; i < 4; ++i) runner::expect_eq(buffer.pop(), sample<T>(i));
  RUNNER_CHECK(buffer.empty());
}

RUNNER_TEST(one_value_is_front_and_back) {
  RingBuffer<std::string> buffer(2);
  RUNNER_CHECK(buffer.push("only"));
  runner::check_same(&buffer.front(), &buffer.back());
}

RUNNER_TEST(rejects_invalid_input) {
  auto error = runner::check_throws<std::invalid_argument>([] { RingBuffer<int> none(0); });
  RUNNER_CHECK(std::string(error.what()).find("capacity") != std::string::npos);
}

RUNNER_TEST(pop_from_empty_stops_the_program, .should_crash = true) {
  RingBuffer<int> buffer(1);
  static_cast<void>(buffer.pop());
}

}  // namespace ring

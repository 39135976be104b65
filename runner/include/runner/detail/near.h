// What check_near and expect_near need beside the other checks: the comparison, exact for
// integers, and the operands in their own types for the failures the library reports.
#pragma once

#include <limits>
#include <type_traits>

#include "runner/detail/text_ref.h"
#include "runner/source_location.h"

namespace runner::detail {

// One of check_near's numbers, in its own type: an integer exactly, a floating-point number in
// `floating` (which holds a float or a double exactly).
struct NearValue {
  enum class Type { signed_integer, unsigned_integer, float_type, double_type, long_double_type };
  Type type;
  long long signed_value;
  unsigned long long unsigned_value;
  long double floating;
};

// check_near's operands and tolerance, and the type the difference was taken in: exactly when
// both operands are integers, else a floating-point type.
struct NearNumbers {
  enum class Compared { integers, float_type, double_type, long_double_type };
  Compared compared;
  NearValue left, right, tolerance;
};
// check_near's failures: both values, the tolerance and the difference.
[[noreturn]] void near_failed(TextRef message, const NearNumbers& numbers, SourceLocation where);
void near_expect_failed(TextRef message, const NearNumbers& numbers, SourceLocation where);

template <class T>
inline constexpr bool near_integer = std::is_integral_v<T>;

// The type an integer and a floating-point number are compared in: their common type, or long
// double when that would round an integer of one of the types.
template <class L, class R, class Tolerance>
using NearType = std::conditional_t<
    ((near_integer<L> && std::numeric_limits<L>::digits >
                             std::numeric_limits<std::common_type_t<L, R, Tolerance>>::digits) ||
     (near_integer<R> && std::numeric_limits<R>::digits >
                             std::numeric_limits<std::common_type_t<L, R, Tolerance>>::digits)),
    long double, std::common_type_t<L, R, Tolerance>>;

// |left - right| without <cmath>; a NaN on either side gives a NaN.
template <class Number>
Number distance(Number left, Number right) {
  return left > right ? left - right : right - left;
}

// Equal values are near (infinities too); a NaN is near nothing.
template <class Number>
bool is_near(Number left, Number right, Number tolerance) {
  return left == right || distance(left, right) <= tolerance;
}

// An integer as its sign and magnitude, so that any two subtract without overflow.
struct Magnitude {
  bool negative;
  unsigned long long value;
};

template <class Integer>
constexpr Magnitude magnitude(Integer value) {
  if constexpr (std::is_signed_v<Integer>) {
    // 0 - value in unsigned arithmetic: the magnitude of the most negative value too.
    if (value < 0) return {true, 0ULL - static_cast<unsigned long long>(value)};
  }
  return {false, static_cast<unsigned long long>(value)};
}

// |left - right| of two integers, which can take 65 bits: `carry` is its bit of 2^64.
struct IntegerDistance {
  bool carry;
  unsigned long long low;
};

constexpr IntegerDistance integer_distance(Magnitude left, Magnitude right) {
  if (left.negative == right.negative) {
    return {false, left.value > right.value ? left.value - right.value : right.value - left.value};
  }
  unsigned long long sum = left.value + right.value;
  return {sum < left.value, sum};
}

// Whether an integer distance is at most the tolerance, exactly, whatever its type.
template <class Tolerance>
bool within(IntegerDistance distance, Tolerance tolerance) {
  if constexpr (near_integer<Tolerance>) {
    Magnitude limit = magnitude(tolerance);
    return !limit.negative && !distance.carry && distance.low <= limit.value;
  } else {
    if (!(tolerance >= 0)) return false;  // negative, or a NaN
    const Tolerance two_to_64 = static_cast<Tolerance>(1ULL << 63) * 2;
    if (tolerance >= two_to_64 * 2) return true;
    if (tolerance >= two_to_64) {
      // Exact: both are multiples of the tolerance's last digit below 2^65.
      Tolerance rest = tolerance - two_to_64;
      return !distance.carry || distance.low <= static_cast<unsigned long long>(rest);
    }
    // An integer is at most a number below 2^64 when it is at most that number's whole part.
    return !distance.carry && distance.low <= static_cast<unsigned long long>(tolerance);
  }
}

template <class T>
NearValue near_value(const T& value) {
  using Type = NearValue::Type;
  if constexpr (near_integer<T> && std::is_signed_v<T>) {
    return {Type::signed_integer, value, 0, 0};
  } else if constexpr (near_integer<T>) {
    return {Type::unsigned_integer, 0, value, 0};
  } else {
    constexpr Type type = std::is_same_v<T, float>    ? Type::float_type
                          : std::is_same_v<T, double> ? Type::double_type
                                                      : Type::long_double_type;
    return {type, 0, 0, value};
  }
}

// The operands, each in its own type, for a check that they are near.
template <class L, class R, class Tolerance>
NearNumbers near_numbers(const L& left, const R& right, const Tolerance& tolerance) {
  using Compared = NearNumbers::Compared;
  using Number = NearType<L, R, Tolerance>;
  Compared compared = Compared::integers;
  if constexpr (!(near_integer<L> && near_integer<R>)) {
    compared = std::is_same_v<Number, float>    ? Compared::float_type
               : std::is_same_v<Number, double> ? Compared::double_type
                                                : Compared::long_double_type;
  }
  return {compared, near_value(left), near_value(right), near_value(tolerance)};
}

// Whether the operands are within the tolerance: two integers exactly, whatever their types
// and the tolerance's; else in the floating-point type NearType gives.
template <class L, class R, class Tolerance>
bool near(const L& left, const R& right, const Tolerance& tolerance) {
  if constexpr (near_integer<L> && near_integer<R>) {
    IntegerDistance apart = integer_distance(magnitude(left), magnitude(right));
    return (!apart.carry && apart.low == 0) || within(apart, tolerance);
  } else {
    using Number = NearType<L, R, Tolerance>;
    return is_near(static_cast<Number>(left), static_cast<Number>(right),
                   static_cast<Number>(tolerance));
  }
}

}  // namespace runner::detail

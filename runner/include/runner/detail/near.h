// What check_near and expect_near need beside the other checks: the operands taken in the
// type they are compared in, the comparison, and the failures the library reports.
#pragma once

#include <type_traits>

#include "runner/detail/text_ref.h"
#include "runner/source_location.h"

namespace runner::detail {

// check_near's operands and tolerance in the type it compares them in, which `kind` names.
struct NearNumbers {
  enum class Kind { float_type, double_type, long_double_type };
  Kind kind;
  long double left, right, tolerance;
};
// check_near's failures: both values, the tolerance and the difference.
[[noreturn]] void near_failed(TextRef message, const NearNumbers& numbers, SourceLocation where);
void near_expect_failed(TextRef message, const NearNumbers& numbers, SourceLocation where);

// The type check_near compares in: the operands' common type, double for integers.
template <class L, class R, class Tolerance>
using NearType = std::conditional_t<std::is_floating_point_v<std::common_type_t<L, R, Tolerance>>,
                                    std::common_type_t<L, R, Tolerance>, double>;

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

// The operands, taken in their common type, for a check that they are near.
template <class L, class R, class Tolerance>
NearNumbers near_numbers(const L& left, const R& right, const Tolerance& tolerance) {
  using Number = NearType<L, R, Tolerance>;
  constexpr NearNumbers::Kind kind = std::is_same_v<Number, float> ? NearNumbers::Kind::float_type
                                     : std::is_same_v<Number, double>
                                         ? NearNumbers::Kind::double_type
                                         : NearNumbers::Kind::long_double_type;
  return {kind, static_cast<Number>(left), static_cast<Number>(right),
          static_cast<Number>(tolerance)};
}

// Whether the operands, taken in their common type, are within the tolerance.
template <class L, class R, class Tolerance>
bool near(const L& left, const R& right, const Tolerance& tolerance) {
  using Number = NearType<L, R, Tolerance>;
  return is_near(static_cast<Number>(left), static_cast<Number>(right),
                 static_cast<Number>(tolerance));
}

}  // namespace runner::detail

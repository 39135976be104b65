// check_near's and expect_near's failures: the values in the type they were compared in.
#include <string>
#include <string_view>

#include "check/failure_text.h"
#include "runner/check.h"
#include "runner/runner.h"
#include "runner/show_value.h"

namespace runner::detail {
namespace {

// check_near's values in the type they were compared in.
template <class Number>
std::string near_values(const NearNumbers& numbers) {
  auto l = static_cast<Number>(numbers.left), r = static_cast<Number>(numbers.right);
  auto t = static_cast<Number>(numbers.tolerance);
  return "  left: " + float_text(l) + "\n right: " + float_text(r) +
         "\n tolerance: " + float_text(t) + "\n difference: " + float_text(distance(l, r));
}

std::string near_values_text(const NearNumbers& numbers) {
  switch (numbers.kind) {
    case NearNumbers::Kind::float_type:
      return near_values<float>(numbers);
    case NearNumbers::Kind::double_type:
      return near_values<double>(numbers);
    case NearNumbers::Kind::long_double_type:
      break;
  }
  return near_values<long double>(numbers);
}

}  // namespace

void near_failed(TextRef message, const NearNumbers& numbers, SourceLocation where) {
  fail(labelled("assertion `|left - right| <= tolerance` failed", view(message),
                near_values_text(numbers)),
       where);
}

void near_expect_failed(TextRef message, const NearNumbers& numbers, SourceLocation where) {
  add_failure(labelled("assertion `|left - right| <= tolerance` failed", view(message),
                       near_values_text(numbers)),
              where);
}

}  // namespace runner::detail

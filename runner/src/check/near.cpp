// check_near's and expect_near's failures: each value in its own type, the difference in the
// type it was taken in (exactly, for integers).
#include <algorithm>
#include <string>
#include <string_view>

#include "check/failure_text.h"
#include "runner/check.h"
#include "runner/runner.h"
#include "runner/show_value.h"

namespace runner::detail {
namespace {

using Type = NearValue::Type;

bool is_integer(Type type) {
  return type == Type::signed_integer || type == Type::unsigned_integer;
}

std::string value_text(const NearValue& value) {
  switch (value.type) {
    case Type::signed_integer:
      return std::to_string(value.signed_value);
    case Type::unsigned_integer:
      return std::to_string(value.unsigned_value);
    case Type::float_type:
      return float_text(static_cast<float>(value.floating));
    case Type::double_type:
      return float_text(static_cast<double>(value.floating));
    case Type::long_double_type:
      break;
  }
  return float_text(value.floating);
}

const char* type_label(Type type) {
  switch (type) {
    case Type::float_type:
      return "float";
    case Type::double_type:
      return "double";
    case Type::long_double_type:
      return "long double";
    default:
      break;
  }
  return "";
}

Magnitude magnitude_of(const NearValue& value) {
  return value.type == Type::signed_integer ? magnitude(value.signed_value)
                                            : magnitude(value.unsigned_value);
}

// A number below 2^65 in decimal: `carry` is its bit of 2^64.
std::string decimal(IntegerDistance number) {
  if (!number.carry) return std::to_string(number.low);
  // 2^64 = 1844674407370955161 * 10 + 6: divide carry * 2^64 + low by 10 digit by digit.
  std::string digits;
  bool carry = true;
  unsigned long long low = number.low;
  while (carry || low != 0) {
    unsigned long long rest = (carry ? 6 : 0) + low % 10;
    low = low / 10 + (carry ? 1844674407370955161ULL : 0) + rest / 10;
    carry = false;
    digits += static_cast<char>('0' + rest % 10);
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// The value in the type the difference was taken in.
template <class Number>
Number as(const NearValue& value) {
  switch (value.type) {
    case Type::signed_integer:
      return static_cast<Number>(value.signed_value);
    case Type::unsigned_integer:
      return static_cast<Number>(value.unsigned_value);
    default:
      break;
  }
  return static_cast<Number>(value.floating);
}

Type difference_type(NearNumbers::Compared compared) {
  switch (compared) {
    case NearNumbers::Compared::integers:
      return Type::unsigned_integer;
    case NearNumbers::Compared::float_type:
      return Type::float_type;
    case NearNumbers::Compared::double_type:
      return Type::double_type;
    case NearNumbers::Compared::long_double_type:
      break;
  }
  return Type::long_double_type;
}

std::string difference_text(const NearNumbers& numbers) {
  switch (numbers.compared) {
    case NearNumbers::Compared::integers:
      return decimal(integer_distance(magnitude_of(numbers.left), magnitude_of(numbers.right)));
    case NearNumbers::Compared::float_type:
      return float_text(distance(as<float>(numbers.left), as<float>(numbers.right)));
    case NearNumbers::Compared::double_type:
      return float_text(distance(as<double>(numbers.left), as<double>(numbers.right)));
    case NearNumbers::Compared::long_double_type:
      break;
  }
  return float_text(distance(as<long double>(numbers.left), as<long double>(numbers.right)));
}

// The four lines. A floating-point number whose text is that of one of another floating-point
// type is followed by its type: the two differ (0.1f is not 0.1), which equal texts would hide.
// An integer and a floating-point number of one text are one value.
std::string near_values_text(const NearNumbers& numbers) {
  const char* labels[] = {"  left: ", "\n right: ", "\n tolerance: ", "\n difference: "};
  std::string texts[] = {value_text(numbers.left), value_text(numbers.right),
                         value_text(numbers.tolerance), difference_text(numbers)};
  Type types[] = {numbers.left.type, numbers.right.type, numbers.tolerance.type,
                  difference_type(numbers.compared)};
  std::string out;
  for (int i = 0; i < 4; ++i) {
    bool ambiguous = false;
    for (int j = 0; j < 4; ++j) {
      ambiguous = ambiguous || (texts[i] == texts[j] && types[i] != types[j] &&
                                !is_integer(types[i]) && !is_integer(types[j]));
    }
    out += labels[i] + texts[i];
    if (ambiguous) out += std::string(" (") + type_label(types[i]) + ")";
  }
  return out;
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

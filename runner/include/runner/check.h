// Checks for test bodies. A check that does not hold reports what was checked and the values
// compared. The check_ forms and RUNNER_CHECK end the test (through runner::fail); the expect_
// forms and RUNNER_EXPECT record the failure and let the test go on, and it fails at its end.
#pragma once

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "runner/runner.h"
#include "runner/show_value.h"
#include "runner/source_location.h"

// Fails the test unless the condition holds, with "assertion failed: " and the condition as
// written; a comparison (a == b, a < b, ...) adds both values on lines of their own. The
// condition may contain unparenthesized commas, && and ||; those show their text only.
#define RUNNER_CHECK(...) RUNNER_DETAIL_CHECK(::runner::detail::check_failed, __VA_ARGS__)

// As RUNNER_CHECK, but the test goes on: the failure is reported and recorded, and the test
// fails at its end with every failure it recorded.
#define RUNNER_EXPECT(...) RUNNER_DETAIL_CHECK(::runner::detail::expect_failed, __VA_ARGS__)

// `Decomposer{} <= a == b` splits a comparison into its operands: <= binds tighter than the
// equality operators and as tightly as the relational ones, and looser than anything else a
// condition is built of. g++ would suggest parentheses around the split.
#if defined(__GNUC__) && !defined(__clang__)
#define RUNNER_DETAIL_SPLIT_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wparentheses\"")
#define RUNNER_DETAIL_SPLIT_END _Pragma("GCC diagnostic pop")
#else
#define RUNNER_DETAIL_SPLIT_BEGIN
#define RUNNER_DETAIL_SPLIT_END
#endif

#define RUNNER_DETAIL_CHECK(failed, ...)                                                  \
  do {                                                                                    \
    RUNNER_DETAIL_SPLIT_BEGIN                                                             \
    if (::runner::detail::Evaluated runner_evaluated =                                    \
            ::runner::detail::evaluate((::runner::detail::Decomposer{} <= __VA_ARGS__));  \
        !runner_evaluated.holds) {                                                        \
      failed(#__VA_ARGS__, runner_evaluated.values, ::runner::SourceLocation::current()); \
    }                                                                                     \
    RUNNER_DETAIL_SPLIT_END                                                               \
  } while (false)

namespace runner {

namespace detail {

enum class Comparison { eq, ne, lt, le, gt, ge };

// RUNNER_CHECK's and RUNNER_EXPECT's failures: `values` is empty or the values' lines.
[[noreturn]] void check_failed(const char* condition, const std::string& values,
                               SourceLocation where);
void expect_failed(const char* condition, const std::string& values, SourceLocation where);
// A comparison's failure: "assertion `left OP right` failed[: message]" and both values.
[[noreturn]] void comparison_failed(Comparison comparison, std::string_view message,
                                    const std::string& values, SourceLocation where);
void comparison_expect_failed(Comparison comparison, std::string_view message,
                              const std::string& values, SourceLocation where);
// check_near's and check_same's failures.
[[noreturn]] void near_failed(std::string_view message, const std::string& values,
                              SourceLocation where);
void near_expect_failed(std::string_view message, const std::string& values, SourceLocation where);
[[noreturn]] void same_failed(std::string_view message, const std::string& values,
                              SourceLocation where);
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

// Whether the operands, taken in their common type, are farther apart than the tolerance; if so
// `values` shows both, the tolerance and the difference.
template <class L, class R, class Tolerance>
bool is_far(const L& left, const R& right, const Tolerance& tolerance, std::string& values) {
  using Number = NearType<L, R, Tolerance>;
  Number l = static_cast<Number>(left), r = static_cast<Number>(right);
  Number t = static_cast<Number>(tolerance);
  if (is_near(l, r, t)) return false;
  values = "  left: " + float_text(l) + "\n right: " + float_text(r) +
           "\n tolerance: " + float_text(t) + "\n difference: " + float_text(distance(l, r));
  return true;
}
// A pointer's address as shown by check_same.
std::string address_text(const void* address);
// check_throws's failures: nothing thrown, or (called in a handler) the wrong exception.
[[noreturn]] void nothing_thrown(const std::type_info& expected, SourceLocation where);
[[noreturn]] void other_exception_thrown(const std::type_info& expected, SourceLocation where);

// Integers and characters (not bool), which compare by value whatever their signedness.
template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// Text that is not a C string: std::string, std::string_view and what converts to them.
template <class T>
concept StringType = !CString<T> && std::is_convertible_v<const T&, std::string_view> &&
                     !std::is_same_v<T, std::nullptr_t>;

template <class T>
concept Text = CString<T> || StringType<T>;

// A C string as an operand that compares by content; a null pointer is less than any text.
template <class T>
std::optional<std::string_view> c_string(const T& text) {
  if constexpr (CharArray<T>) {
    return array_text(text);
  } else {
    if (text == nullptr) return std::nullopt;
    return std::string_view(text);
  }
}

// What a comparison compares: a C string by content when the other side is text too.
template <class T, class Other>
decltype(auto) operand(const T& value) {
  if constexpr (CString<T> && Text<Other>) {
    return c_string(value);
  } else {
    return (value);
  }
}

// Two char pointers could mean the same text or the same address: the caller says which.
template <class L, class R>
inline constexpr bool ambiguous_char_pointers =
    CharPointer<std::remove_cv_t<L>>&& CharPointer<std::remove_cv_t<R>>;

template <Comparison C, class L, class R>
bool holds(const L& left, const R& right) {
  static_assert(!ambiguous_char_pointers<L, R>,
                "comparing two char pointers: compare their text through std::string_view, or "
                "their addresses with runner::check_same");
  if constexpr (Integer<L> && Integer<R>) {
    // Promotion makes characters standard integers, which the std::cmp_ functions take.
    auto l = +left;
    auto r = +right;
    if constexpr (C == Comparison::eq) {
      return std::cmp_equal(l, r);
    } else if constexpr (C == Comparison::ne) {
      return std::cmp_not_equal(l, r);
    } else if constexpr (C == Comparison::lt) {
      return std::cmp_less(l, r);
    } else if constexpr (C == Comparison::le) {
      return std::cmp_less_equal(l, r);
    } else if constexpr (C == Comparison::gt) {
      return std::cmp_greater(l, r);
    } else {
      return std::cmp_greater_equal(l, r);
    }
  } else {
    const auto& l = operand<L, R>(left);
    const auto& r = operand<R, L>(right);
    if constexpr (C == Comparison::eq) {
      return static_cast<bool>(l == r);
    } else if constexpr (C == Comparison::ne) {
      return static_cast<bool>(l != r);
    } else if constexpr (C == Comparison::lt) {
      return static_cast<bool>(l < r);
    } else if constexpr (C == Comparison::le) {
      return static_cast<bool>(l <= r);
    } else if constexpr (C == Comparison::gt) {
      return static_cast<bool>(l > r);
    } else {
      return static_cast<bool>(l >= r);
    }
  }
}

// A condition's verdict, and the values' lines of a comparison that did not hold.
struct Evaluated {
  bool holds = true;
  std::string values;
  // A comparison joined to more by && or || is judged as a whole.
  explicit operator bool() const { return holds; }
};

template <Comparison C, class L, class R>
Evaluated compare(const L& left, const R& right) {
  if (holds<C>(left, right)) return {};
  return {false, compared_values(left, right)};
}

// The left operand of a condition, waiting for a comparison with the right one.
template <class L>
struct Operand {
  const L& value;

  template <class R>
  Evaluated operator==(const R& right) && {
    return compare<Comparison::eq>(value, right);
  }
  template <class R>
  Evaluated operator!=(const R& right) && {
    return compare<Comparison::ne>(value, right);
  }
  template <class R>
  Evaluated operator<(const R& right) && {
    return compare<Comparison::lt>(value, right);
  }
  template <class R>
  Evaluated operator<=(const R& right) && {
    return compare<Comparison::le>(value, right);
  }
  template <class R>
  Evaluated operator>(const R& right) && {
    return compare<Comparison::gt>(value, right);
  }
  template <class R>
  Evaluated operator>=(const R& right) && {
    return compare<Comparison::ge>(value, right);
  }
  // A condition joined by && or || is judged as a whole, its operands evaluated as C++ does.
  explicit operator bool() const { return static_cast<bool>(value); }
};

struct Decomposer {
  template <class L>
  Operand<L> operator<=(const L& left) const {
    return {left};
  }
};

// A condition that was a comparison, a single value, or (joined by && or ||) a bool.
inline Evaluated evaluate(Evaluated&& evaluated) {
  return std::move(evaluated);
}
template <class L>
Evaluated evaluate(const Operand<L>& operand) {
  return {static_cast<bool>(operand.value), {}};
}
// Only a bool: `RUNNER_CHECK(x == 2, "text")` would otherwise be the comma operator, its
// value the text's pointer, which always holds.
template <class Condition>
Evaluated evaluate(Condition holds) {
  static_assert(std::is_same_v<Condition, bool>,
                "RUNNER_CHECK and RUNNER_EXPECT take one condition: give a message through "
                "runner::note, or use check_eq and its siblings, which take one");
  return {holds, {}};
}

template <Comparison C, class L, class R>
void check_comparison(const L& left, const R& right, std::string_view message,
                      SourceLocation where) {
  if (!holds<C>(left, right)) {
    comparison_failed(C, message, compared_values(left, right), where);
  }
}

template <Comparison C, class L, class R>
void expect_comparison(const L& left, const R& right, std::string_view message,
                       SourceLocation where) {
  if (!holds<C>(left, right)) {
    comparison_expect_failed(C, message, compared_values(left, right), where);
  }
}

}  // namespace detail

// Each comparison check fails the test with "assertion `left OP right` failed", then
// ": message" when one is given, then both values on lines of their own (see show_value).
// Integers compare by value whatever their signedness. A C string compares by content with
// text (std::string, std::string_view, a string literal); two char pointers do not compile:
// compare std::string_view(a) for text, or use check_same for the address.

// Fails unless left == right.
template <class L, class R>
void check_eq(const L& left, const R& right, std::string_view message = {},
              SourceLocation where = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::eq>(left, right, message, where);
}
// Fails unless left != right.
template <class L, class R>
void check_ne(const L& left, const R& right, std::string_view message = {},
              SourceLocation where = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::ne>(left, right, message, where);
}
// Fails unless left < right.
template <class L, class R>
void check_lt(const L& left, const R& right, std::string_view message = {},
              SourceLocation where = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::lt>(left, right, message, where);
}
// Fails unless left <= right.
template <class L, class R>
void check_le(const L& left, const R& right, std::string_view message = {},
              SourceLocation where = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::le>(left, right, message, where);
}
// Fails unless left > right.
template <class L, class R>
void check_gt(const L& left, const R& right, std::string_view message = {},
              SourceLocation where = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::gt>(left, right, message, where);
}
// Fails unless left >= right.
template <class L, class R>
void check_ge(const L& left, const R& right, std::string_view message = {},
              SourceLocation where = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::ge>(left, right, message, where);
}

// The expect_ forms: as the check_ forms, but the test goes on after a failure, which is
// reported and recorded; the test fails at its end.

template <class L, class R>
void expect_eq(const L& left, const R& right, std::string_view message = {},
               SourceLocation where = SourceLocation::current()) {
  detail::expect_comparison<detail::Comparison::eq>(left, right, message, where);
}
template <class L, class R>
void expect_ne(const L& left, const R& right, std::string_view message = {},
               SourceLocation where = SourceLocation::current()) {
  detail::expect_comparison<detail::Comparison::ne>(left, right, message, where);
}
template <class L, class R>
void expect_lt(const L& left, const R& right, std::string_view message = {},
               SourceLocation where = SourceLocation::current()) {
  detail::expect_comparison<detail::Comparison::lt>(left, right, message, where);
}
template <class L, class R>
void expect_le(const L& left, const R& right, std::string_view message = {},
               SourceLocation where = SourceLocation::current()) {
  detail::expect_comparison<detail::Comparison::le>(left, right, message, where);
}
template <class L, class R>
void expect_gt(const L& left, const R& right, std::string_view message = {},
               SourceLocation where = SourceLocation::current()) {
  detail::expect_comparison<detail::Comparison::gt>(left, right, message, where);
}
template <class L, class R>
void expect_ge(const L& left, const R& right, std::string_view message = {},
               SourceLocation where = SourceLocation::current()) {
  detail::expect_comparison<detail::Comparison::ge>(left, right, message, where);
}

// Fails unless |left - right| <= tolerance (a NaN on either side never is), with "assertion
// `|left - right| <= tolerance` failed", both values, the tolerance and the difference.
template <class L, class R, class Tolerance>
void check_near(const L& left, const R& right, const Tolerance& tolerance,
                std::string_view message = {}, SourceLocation where = SourceLocation::current()) {
  static_assert(std::is_arithmetic_v<L> && std::is_arithmetic_v<R>, "check_near takes numbers");
  std::string values;
  if (detail::is_far(left, right, tolerance, values)) detail::near_failed(message, values, where);
}
// As check_near, but the test goes on.
template <class L, class R, class Tolerance>
void expect_near(const L& left, const R& right, const Tolerance& tolerance,
                 std::string_view message = {}, SourceLocation where = SourceLocation::current()) {
  static_assert(std::is_arithmetic_v<L> && std::is_arithmetic_v<R>, "expect_near takes numbers");
  std::string values;
  if (detail::is_far(left, right, tolerance, values)) {
    detail::near_expect_failed(message, values, where);
  }
}

// Fails unless both pointers hold the same address (char pointers included, whose text is
// shown beside the address), with "assertion `left is right` failed" and both addresses.
template <class L, class R>
void check_same(const L* left, const R* right, std::string_view message = {},
                SourceLocation where = SourceLocation::current()) {
  if (static_cast<const void*>(left) == static_cast<const void*>(right)) return;
  auto shown = [](const auto* pointer) {
    std::string text = detail::address_text(pointer);
    if constexpr (detail::CharPointer<decltype(pointer)>) {
      if (pointer != nullptr) text += " " + show_value(pointer);
    }
    return text;
  };
  detail::same_failed(message, "  left: " + shown(left) + "\n right: " + shown(right), where);
}

// Calls `callable` and returns (a copy of) the exception of type E it throws. Fails when it
// throws nothing or something else. A test failure raised inside passes through untouched.
template <class E, class F>
E check_throws(F&& callable, SourceLocation where = SourceLocation::current()) {
  static_assert(!std::is_base_of_v<TestFailure, E>, "a test failure is not an expected exception");
  try {
    std::invoke(std::forward<F>(callable));
  } catch (const TestFailure&) {
    throw;
  } catch (const E& caught) {
    return caught;
  } catch (...) {
    detail::other_exception_thrown(typeid(E), where);
  }
  detail::nothing_thrown(typeid(E), where);
}

namespace detail {
// The notes alive on the calling thread, outermost first, each on a line "note: TEXT"; "" when
// there are none.
std::string notes_text();
}  // namespace detail

// A note shown with every failure reported on this thread while it lives, below the failure's
// message, innermost last: `auto row_note = runner::note("row ", i);` in a loop says which
// iteration failed.
class [[nodiscard]] Note {
 public:
  explicit Note(std::string text);
  ~Note();
  Note(const Note&) = delete;
  Note& operator=(const Note&) = delete;

 private:
  friend std::string detail::notes_text();
  std::string text_;
  const Note* outer_;
};

// A Note whose text is the parts' operator<< texts, one after the other.
template <class... Parts>
[[nodiscard]] Note note(const Parts&... parts) {
  std::ostringstream text;
  (text << ... << parts);
  return Note(text.str());
}

}  // namespace runner

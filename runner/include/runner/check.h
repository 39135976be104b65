// Checks for test bodies. A check that does not hold ends the test through runner::fail, with a
// message that shows what was checked.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "runner/runner.h"
#include "runner/show_value.h"
#include "runner/source_location.h"

// Fails the test with "assertion failed: <the condition as written>" unless the condition
// holds. The condition may contain unparenthesized commas.
#define RUNNER_CHECK(...)                                                                \
  do {                                                                                   \
    if (!(__VA_ARGS__)) {                                                                \
      ::runner::detail::check_failed(#__VA_ARGS__, ::runner::SourceLocation::current()); \
    }                                                                                    \
  } while (false)

namespace runner {

namespace detail {

enum class Comparison { eq, ne, lt, le, gt, ge };

// RUNNER_CHECK's failure.
[[noreturn]] void check_failed(const char* condition, SourceLocation where);
// A comparison's failure: "assertion `left OP right` failed[: message]" and both values.
[[noreturn]] void comparison_failed(Comparison comparison, std::string_view message,
                                    const std::string& left, const std::string& right,
                                    SourceLocation where);
// check_throws's failures: nothing thrown, or (called in a handler) the wrong exception.
[[noreturn]] void nothing_thrown(const std::type_info& expected, SourceLocation where);
[[noreturn]] void other_exception_thrown(const std::type_info& expected, SourceLocation where);

// Integers and characters (not bool), which compare by value whatever their signedness.
template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <class T>
concept Text = CString<T> ||
    (std::is_convertible_v<const T&, std::string_view> && !std::is_same_v<T, std::nullptr_t>);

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

template <Comparison C, class L, class R>
bool holds(const L& left, const R& right) {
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

template <Comparison C, class L, class R>
void check_comparison(const L& left, const R& right, std::string_view message,
                      SourceLocation where) {
  if (!holds<C>(left, right)) {
    comparison_failed(C, message, show_value(left), show_value(right), where);
  }
}

}  // namespace detail

// Each comparison check fails the test with "assertion `left OP right` failed", then
// ": message" when one is given, then both values on lines of their own (see show_value).
// Integers compare by value whatever their signedness; C strings compare by content.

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

}  // namespace runner

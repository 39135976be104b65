// Checks for test bodies. A check that does not hold reports what was checked and the values
// compared. The check_ forms and RUNNER_CHECK end the test (through runner::fail); the expect_
// forms and RUNNER_EXPECT record the failure and let the test go on, and it fails at its end.
#pragma once

#include <cstddef>
#include <type_traits>
#include <typeinfo>

#include "runner/detail/near.h"
#include "runner/detail/text_ref.h"
#include "runner/detail/value_ref.h"
#include "runner/source_location.h"

// Fails the test unless the condition holds, with "assertion failed: " and the condition as
// written; a comparison (a == b, a < b, ...) adds both values on lines of their own. The
// condition may hold &&, ||, &, |, ^ (those show their text only) and commas inside a template's
// arguments, a call's or parentheses; a comma outside them does not compile (the comma operator
// would make the condition its last operand).
#define RUNNER_CHECK(...) RUNNER_DETAIL_CHECK(::runner::detail::check_failed, __VA_ARGS__)

// As RUNNER_CHECK, but the test goes on: the failure is reported and recorded, and the test
// fails at its end with every failure it recorded.
#define RUNNER_EXPECT(...) RUNNER_DETAIL_CHECK(::runner::detail::expect_failed, __VA_ARGS__)

// `Decomposer{} <= a == b` splits a comparison into its operands: <= binds tighter than the
// equality operators and as tightly as the relational ones, and looser than the arithmetic and
// shift ones; &, ^, |, && and || take the split's result. g++ would suggest parentheses around
// the split. The split is evaluate's argument: a comma outside parentheses makes a second one,
// which evaluate refuses, never the comma operator.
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
            ::runner::detail::evaluate(::runner::detail::Decomposer{} <= __VA_ARGS__);    \
        !runner_evaluated.holds) {                                                        \
      failed(#__VA_ARGS__, runner_evaluated.values, ::runner::SourceLocation::current()); \
    }                                                                                     \
    RUNNER_DETAIL_SPLIT_END                                                               \
  } while (false)

namespace runner {

// The exceptions runner::fail and runner::skip throw (runner/runner.h).
class TestFailure;
class TestSkipped;

namespace detail {

enum class Comparison { eq, ne, lt, le, gt, ge };

// The values' lines of a failed comparison, laid out by the library; empty when none.
class ValuesText {
 public:
  ValuesText() noexcept = default;
  ValuesText(ValuesText&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
  ValuesText& operator=(ValuesText&&) = delete;
  ~ValuesText() {
    if (text_ != nullptr) release(text_);
  }
  // The text, or null when there is none.
  const char* c_str() const noexcept { return text_; }

 private:
  friend ValuesText compared_values_text(ValueRef left, ValueRef right);
  static void release(char* text) noexcept;
  char* text_ = nullptr;
};

// The lines a failed comparison shows under its first line (see compared_values in
// runner/show_value.h).
ValuesText compared_values_text(ValueRef left, ValueRef right);

// RUNNER_CHECK's and RUNNER_EXPECT's failures, with the values' lines when there are any.
[[noreturn]] void check_failed(const char* condition, const ValuesText& values,
                               SourceLocation where);
void expect_failed(const char* condition, const ValuesText& values, SourceLocation where);
// A comparison's failure: "assertion `left OP right` failed[: message]" and both values.
[[noreturn]] void comparison_failed(Comparison comparison, TextRef message, ValueRef left,
                                    ValueRef right, SourceLocation where);
void comparison_expect_failed(Comparison comparison, TextRef message, ValueRef left, ValueRef right,
                              SourceLocation where);

// A pointer as check_same shows it: its address, and a C string's text beside it.
struct SamePointer {
  const void* address;
  const char* text;  // non-null: a char pointer's text
};
[[noreturn]] void same_failed(TextRef message, SamePointer left, SamePointer right,
                              SourceLocation where);

// check_throws's failures: nothing thrown, or (called in a handler) the wrong exception; a
// test failure or skip being handled is thrown on untouched.
[[noreturn]] void nothing_thrown(const std::type_info& expected, SourceLocation where);
[[noreturn]] void other_exception_thrown(const std::type_info& expected, SourceLocation where);

// Integers and characters (not bool), which compare by value whatever their signedness.
template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// Text that is not a C string: std::string, std::string_view and their kind.
template <class T>
concept StringType = !CString<T> && StringLike<T>;

template <class T>
concept Text = CString<T> || StringType<T>;

// A text operand compared by content: null for a null C string, which is less than any text.
struct ComparedText {
  const char* data;  // null: a null C string
  std::size_t size;
};

// Compares two texts by their bytes, as unsigned chars, a null one first: <0, 0 or >0.
int compare_texts(ComparedText left, ComparedText right) noexcept;

template <class T>
ComparedText compared_text(const T& text) {
  if constexpr (CharArray<T>) {
    return {text, array_text_size(text)};
  } else if constexpr (CharPointer<T>) {
    if (text == nullptr) return {nullptr, 0};
    TextRef ref(text);
    return {ref.data(), ref.size()};
  } else {
    return {text.data(), text.size()};
  }
}

// Two char pointers could mean the same text or the same address: the caller says which.
template <class L, class R>
inline constexpr bool ambiguous_char_pointers =
    CharPointer<std::remove_cv_t<L>>&& CharPointer<std::remove_cv_t<R>>;

template <Comparison C>
constexpr bool ordered(int order) {
  if constexpr (C == Comparison::eq) {
    return order == 0;
  } else if constexpr (C == Comparison::ne) {
    return order != 0;
  } else if constexpr (C == Comparison::lt) {
    return order < 0;
  } else if constexpr (C == Comparison::le) {
    return order <= 0;
  } else if constexpr (C == Comparison::gt) {
    return order > 0;
  } else {
    return order >= 0;
  }
}

// -1, 0 or 1 as integers of any types compare by value.
template <class L, class R>
constexpr int integer_order(L left, R right) {
  if constexpr (std::is_signed_v<L> == std::is_signed_v<R>) {
    return left < right ? -1 : right < left ? 1 : 0;
  } else if constexpr (std::is_signed_v<L>) {
    if (left < 0) return -1;
    auto l = static_cast<std::make_unsigned_t<L>>(left);
    return l < right ? -1 : right < l ? 1 : 0;
  } else {
    if (right < 0) return 1;
    auto r = static_cast<std::make_unsigned_t<R>>(right);
    return left < r ? -1 : r < left ? 1 : 0;
  }
}

template <Comparison C, class L, class R>
bool holds(const L& left, const R& right) {
  static_assert(!ambiguous_char_pointers<L, R>,
                "comparing two char pointers: compare their text through std::string_view, or "
                "their addresses with runner::check_same");
  if constexpr (Integer<L> && Integer<R>) {
    // Promotion makes characters standard integers.
    return ordered<C>(integer_order(+left, +right));
  } else if constexpr ((CString<L> && Text<R>) || (Text<L> && CString<R>)) {
    // A C string compares by content when the other side is text too.
    return ordered<C>(compare_texts(compared_text(left), compared_text(right)));
  } else if constexpr (C == Comparison::eq) {
    return static_cast<bool>(left == right);
  } else if constexpr (C == Comparison::ne) {
    return static_cast<bool>(left != right);
  } else if constexpr (C == Comparison::lt) {
    return static_cast<bool>(left < right);
  } else if constexpr (C == Comparison::le) {
    return static_cast<bool>(left <= right);
  } else if constexpr (C == Comparison::gt) {
    return static_cast<bool>(left > right);
  } else {
    return static_cast<bool>(left >= right);
  }
}

// A volatile scalar is read once, and its copy compared and shown; anything else as it is.
template <class T>
inline constexpr bool volatile_scalar = std::is_volatile_v<T>&& std::is_scalar_v<T>;

template <class T>
decltype(auto) settled(const T& value) {
  if constexpr (volatile_scalar<T>) {
    return std::remove_cv_t<T>(value);
  } else {
    return (value);
  }
}

// A condition's verdict, and the values' lines of a comparison that did not hold.
struct Evaluated {
  bool holds = true;
  ValuesText values;
  // A comparison joined to more by && or || is judged as a whole.
  explicit operator bool() const { return holds; }

  // `a == b & c` is (a == b) & c, as C++ groups it; judged as a whole.
  template <class R>
  friend auto operator&(Evaluated&& left, const R& right) -> decltype(true & right) {
    return left.holds & right;
  }
  template <class R>
  friend auto operator|(Evaluated&& left, const R& right) -> decltype(true | right) {
    return left.holds | right;
  }
  template <class R>
  friend auto operator^(Evaluated&& left, const R& right) -> decltype(true ^ right) {
    return left.holds ^ right;
  }
};

template <class>
inline constexpr bool refused = false;

// `a < b < c` compares the bool of a < b with c: refused, whatever the operators.
#define RUNNER_DETAIL_REFUSE_CHAIN(op)                                                      \
  template <class R>                                                                        \
  Evaluated operator op(Evaluated&&, const R&) {                                            \
    static_assert(refused<R>,                                                               \
                  "RUNNER_CHECK and RUNNER_EXPECT take one comparison: `a < b < c` would "  \
                  "compare the bool of `a < b` with c; write `a < b && b < c`, or put the " \
                  "comparison meant in parentheses");                                       \
    return {};                                                                              \
  }
RUNNER_DETAIL_REFUSE_CHAIN(==)
RUNNER_DETAIL_REFUSE_CHAIN(!=)
RUNNER_DETAIL_REFUSE_CHAIN(<)
RUNNER_DETAIL_REFUSE_CHAIN(<=)
RUNNER_DETAIL_REFUSE_CHAIN(>)
RUNNER_DETAIL_REFUSE_CHAIN(>=)
#undef RUNNER_DETAIL_REFUSE_CHAIN

template <Comparison C, class L, class R>
Evaluated compare(const L& left, const R& right) {
  if constexpr (volatile_scalar<L> || volatile_scalar<R>) {
    return compare<C>(settled(left), settled(right));
  } else {
    if (holds<C>(left, right)) return {};
    return {false, compared_values_text(value_ref(left), value_ref(right))};
  }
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
  // &, | and ^ bind looser than the split: the operation is done as written and its result
  // judged as a whole (`flags & 1`).
  template <class R>
  auto operator&(const R& right) && -> decltype(value & right) {
    return value & right;
  }
  template <class R>
  auto operator|(const R& right) && -> decltype(value | right) {
    return value | right;
  }
  template <class R>
  auto operator^(const R& right) && -> decltype(value ^ right) {
    return value ^ right;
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

// A condition that was a comparison, a single value, or (joined by &&, ||, &, | or ^) a value
// judged as a whole.
inline Evaluated evaluate(Evaluated&& evaluated) {
  return static_cast<Evaluated&&>(evaluated);
}
template <class L>
Evaluated evaluate(Operand<L>&& operand) {
  static_assert(!std::is_array_v<L> && !std::is_function_v<L>,
                "RUNNER_CHECK and RUNNER_EXPECT: an array or a function as a condition always "
                "holds; compare it with something");
  return {static_cast<bool>(operand.value), {}};
}
template <class Condition>
Evaluated evaluate(Condition&& holds) {
  return {static_cast<bool>(holds), {}};
}
// A comma outside parentheses makes the condition two arguments (never the comma operator,
// whose value, the last operand, would be checked alone).
template <class First, class Second, class... More>
Evaluated evaluate(First&&, Second&&, More&&...) {
  static_assert(refused<First>,
                "RUNNER_CHECK and RUNNER_EXPECT take one condition, and a comma outside "
                "parentheses would make it two: put a condition that holds a comma in "
                "parentheses, and give a message through runner::note, or use check_eq and its "
                "siblings, which take one");
  return {};
}

template <Comparison C, class L, class R>
void check_comparison(const L& left, const R& right, TextRef message, SourceLocation where) {
  if constexpr (volatile_scalar<L> || volatile_scalar<R>) {
    check_comparison<C>(settled(left), settled(right), message, where);
  } else if (!holds<C>(left, right)) {
    comparison_failed(C, message, value_ref(left), value_ref(right), where);
  }
}

template <Comparison C, class L, class R>
void expect_comparison(const L& left, const R& right, TextRef message, SourceLocation where) {
  if constexpr (volatile_scalar<L> || volatile_scalar<R>) {
    expect_comparison<C>(settled(left), settled(right), message, where);
  } else if (!holds<C>(left, right)) {
    comparison_expect_failed(C, message, value_ref(left), value_ref(right), where);
  }
}

// A pointer for same_failed.
template <class T>
SamePointer same_pointer(const T* pointer) {
  if constexpr (CharPointer<const T*>) {
    return {pointer, pointer};
  } else {
    // Only the address is shown: a volatile object is not read.
    return {const_cast<const void*>(static_cast<const volatile void*>(pointer)), nullptr};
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
void check_eq(const L& left, const R& right, detail::TextRef message = {},
              SourceLocation where = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::eq>(left, right, message, where);
}
// Fails unless left != right.
template <class L, class R>
void check_ne(const L& left, const R& right, detail::TextRef message = {},
              SourceLocation where = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::ne>(left, right, message, where);
}
// Fails unless left < right.
template <class L, class R>
void check_lt(const L& left, const R& right, detail::TextRef message = {},
              SourceLocation where = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::lt>(left, right, message, where);
}
// Fails unless left <= right.
template <class L, class R>
void check_le(const L& left, const R& right, detail::TextRef message = {},
              SourceLocation where = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::le>(left, right, message, where);
}
// Fails unless left > right.
template <class L, class R>
void check_gt(const L& left, const R& right, detail::TextRef message = {},
              SourceLocation where = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::gt>(left, right, message, where);
}
// Fails unless left >= right.
template <class L, class R>
void check_ge(const L& left, const R& right, detail::TextRef message = {},
              SourceLocation where = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::ge>(left, right, message, where);
}

// The expect_ forms: as the check_ forms, but the test goes on after a failure, which is
// reported and recorded; the test fails at its end.

template <class L, class R>
void expect_eq(const L& left, const R& right, detail::TextRef message = {},
               SourceLocation where = SourceLocation::current()) {
  detail::expect_comparison<detail::Comparison::eq>(left, right, message, where);
}
template <class L, class R>
void expect_ne(const L& left, const R& right, detail::TextRef message = {},
               SourceLocation where = SourceLocation::current()) {
  detail::expect_comparison<detail::Comparison::ne>(left, right, message, where);
}
template <class L, class R>
void expect_lt(const L& left, const R& right, detail::TextRef message = {},
               SourceLocation where = SourceLocation::current()) {
  detail::expect_comparison<detail::Comparison::lt>(left, right, message, where);
}
template <class L, class R>
void expect_le(const L& left, const R& right, detail::TextRef message = {},
               SourceLocation where = SourceLocation::current()) {
  detail::expect_comparison<detail::Comparison::le>(left, right, message, where);
}
template <class L, class R>
void expect_gt(const L& left, const R& right, detail::TextRef message = {},
               SourceLocation where = SourceLocation::current()) {
  detail::expect_comparison<detail::Comparison::gt>(left, right, message, where);
}
template <class L, class R>
void expect_ge(const L& left, const R& right, detail::TextRef message = {},
               SourceLocation where = SourceLocation::current()) {
  detail::expect_comparison<detail::Comparison::ge>(left, right, message, where);
}

// Fails unless |left - right| <= tolerance (a NaN on either side never is), with "assertion
// `|left - right| <= tolerance` failed", both values, the tolerance and the difference.
template <class L, class R, class Tolerance>
void check_near(const L& left, const R& right, const Tolerance& tolerance,
                detail::TextRef message = {}, SourceLocation where = SourceLocation::current()) {
  static_assert(std::is_arithmetic_v<L> && std::is_arithmetic_v<R>, "check_near takes numbers");
  if (!detail::near(left, right, tolerance)) {
    detail::near_failed(message, detail::near_numbers(left, right, tolerance), where);
  }
}
// As check_near, but the test goes on.
template <class L, class R, class Tolerance>
void expect_near(const L& left, const R& right, const Tolerance& tolerance,
                 detail::TextRef message = {}, SourceLocation where = SourceLocation::current()) {
  static_assert(std::is_arithmetic_v<L> && std::is_arithmetic_v<R>, "expect_near takes numbers");
  if (!detail::near(left, right, tolerance)) {
    detail::near_expect_failed(message, detail::near_numbers(left, right, tolerance), where);
  }
}

// Fails unless both pointers hold the same address (char pointers included, whose text is
// shown beside the address), with "assertion `left is right` failed" and both addresses.
template <class L, class R>
void check_same(const L* left, const R* right, detail::TextRef message = {},
                SourceLocation where = SourceLocation::current()) {
  if (static_cast<const volatile void*>(left) == static_cast<const volatile void*>(right)) return;
  detail::same_failed(message, detail::same_pointer(left), detail::same_pointer(right), where);
}

// Calls `callable` and returns (a copy of) the exception of type E it throws. Fails when it
// throws nothing or something else. A test failure or skip raised inside passes through
// untouched.
template <class E, class F>
E check_throws(F&& callable, SourceLocation where = SourceLocation::current()) {
  static_assert(!std::is_base_of_v<TestFailure, E>, "a test failure is not an expected exception");
  static_assert(!std::is_base_of_v<TestSkipped, E>, "a test's skip is not an expected exception");
  try {
    static_cast<F&&>(callable)();
  } catch (const E& caught) {
    return caught;
  } catch (...) {
    detail::other_exception_thrown(typeid(E), where);
  }
  detail::nothing_thrown(typeid(E), where);
}

// Raises a test failure: prints the failure report on this thread's standard error, records
// the failure as the running test's (the test on this thread, or the one whose capture the
// thread adopted) and throws TestFailure. A recorded failure fails its test even when the test
// catches the exception. On a thread no test owns, the failure is the only running test's, else
// it fails the run; outside a run it only reports and throws.
[[noreturn]] void fail(detail::TextRef message, SourceLocation where = SourceLocation::current());

// Reports and records a failure of the running test as fail() does, but returns: the test goes
// on, and fails at its end with every failure it recorded.
void add_failure(detail::TextRef message, SourceLocation where = SourceLocation::current());

// Ends the running test as ignored, with `reason` shown where ignored tests are listed. A
// failure recorded before the call stands: the test fails.
[[noreturn]] void skip(detail::TextRef reason);

class Note;

namespace detail {
// The notes alive on the calling thread, outermost first, each on a line "note: TEXT"; "" when
// there are none.
std::string notes_text();
// A Note whose text the parts write one after the other into one stream.
Note make_note(const StreamRef* parts, std::size_t count);
// Starts a test's notes on the calling thread: notes made before (by an earlier test, or held
// past its end) are not shown with this test's failures. The engine calls it as a test starts.
void begin_test_notes() noexcept;
// A note's text and its place among the notes of the thread that made it.
struct NoteEntry;
}  // namespace detail

// A note shown with every failure reported on this thread while it lives, below the failure's
// message, innermost last: `auto row_note = runner::note("row ", i);` in a loop says which
// iteration failed. Notes may end in any order; one made by an earlier test (held past its
// end) is not shown with a later test's failures. A note ended on another thread than its own
// stops showing there at its thread's next failure.
class [[nodiscard]] Note {
 public:
  explicit Note(std::string text);
  ~Note();
  Note(const Note&) = delete;
  Note& operator=(const Note&) = delete;

 private:
  friend Note detail::make_note(const detail::StreamRef* parts, std::size_t count);
  Note(const detail::StreamRef* parts, std::size_t count);
  detail::NoteEntry* entry_;  // owned, unless another thread ended the note
};

// A Note whose text is the parts' operator<< texts, one after the other.
template <class... Parts>
[[nodiscard]] Note note(const Parts&... parts) {
  if constexpr (sizeof...(Parts) == 0) {
    return detail::make_note(nullptr, 0);
  } else {
    const detail::StreamRef refs[] = {detail::stream_ref(parts)...};
    return detail::make_note(refs, sizeof...(Parts));
  }
}

}  // namespace runner

// Writing tests: self-registering tests, table-driven tests and checks. A program of such tests
// links runner::main, or calls run_registered from a main of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "runner/check.h"
#include "runner/detail/test_kind.h"
#include "runner/detail/text_ref.h"
#include "runner/detail/value_ref.h"
#include "runner/source_location.h"

namespace runner {

namespace detail {

// Reached only by a timeout out of range: its name is the compiler's message, since a call of a
// function that is not constexpr stops the compile-time evaluation that makes the timeout.
inline void timeout_must_be_more_than_zero_and_at_most_49_days() {}

// The most milliseconds a Duration holds.
inline constexpr double max_timeout_milliseconds = 4294967295.0;

consteval std::uint32_t timeout_milliseconds(double milliseconds) {
  // NaN fails the comparisons too.
  if (!(milliseconds > 0 && milliseconds <= max_timeout_milliseconds)) {
    timeout_must_be_more_than_zero_and_at_most_49_days();
  }
  // The nearest millisecond, and a limit under one millisecond is one, never none.
  double rounded = milliseconds + 0.5;
  if (rounded > max_timeout_milliseconds) return 4294967295u;
  return rounded < 1 ? 1u : static_cast<std::uint32_t>(rounded);
}

}  // namespace detail

// A length of time for TestOptions::timeout: runner::seconds(2), runner::milliseconds(500).
// Both are evaluated as the program compiles: zero, a negative length and one over 49 days
// do not compile; a length under a millisecond is one millisecond. `milliseconds` 0 (the
// default) is no timeout.
struct Duration {
  std::uint32_t milliseconds = 0;
};
consteval Duration seconds(double count) {
  return {detail::timeout_milliseconds(count * 1000)};
}
consteval Duration milliseconds(double count) {
  return {detail::timeout_milliseconds(count)};
}

// How a registered test is run and reported. The macros take these as designated
// initializers, in the order of the members: RUNNER_TEST(needs_net, .ignore = "needs network").
struct TestOptions {
  // Non-null: the test is ignored, for this reason ("" gives none).
  const char* ignore = nullptr;
  // The test passes only by failing.
  bool should_fail = false;
  // Non-null: the test passes only by failing with a message that contains this text.
  const char* should_fail_with = nullptr;
  TestKind kind = TestKind::unit;
  // The test passes only by crashing: a signal on POSIX, an exception code on Windows. It runs
  // in a child process of its own, whatever the run's mode.
  bool should_crash = false;
  // Non-zero: a test still running after this long is ended and fails. It runs in a child
  // process of its own, which ending it takes.
  Duration timeout = {};
};

// The type list of RUNNER_TEST_TYPED.
template <class... Types>
struct types {};

// One object of type T for the whole run, made on first use (by the first test that asks, on
// its thread; the making is thread-safe) and never destroyed before the process ends. Tests
// running in parallel share it as it is: give them read-only access, or guard it.
template <class T>
T& shared() {
  static T* const instance = new T();
  return *instance;
}

namespace detail {

// A registered test's body: `run(context, where)` runs it; the registry keeps the context (and
// what it points to) for the rest of the process.
struct BodyCall {
  void (*run)(const void* context, SourceLocation where);
  const void* context;
};

// How a test's name goes on after its scope and its name: nothing, "::" and a table row's
// name (a typed test's "<type>" is made by add_typed_tests).
struct NameSuffix {
  enum class Kind { none, row_text, row_streamed, row_index };
  Kind kind = Kind::none;
  TextRef text;             // row_text
  StreamRef streamed = {};  // row_streamed: the row's operator<< text
  std::size_t index = 0;    // row_index
};

// Registers a test named by the scope scope() reads (when given), `name` and `suffix`, at
// `where`; `name_width` is the width of the name in the source, for the entry's end column.
void add_test(const char* (*scope)(), TextRef name, const NameSuffix& suffix, BodyCall body,
              const TestOptions& options, SourceLocation where, std::size_t name_width);

template <class Callable>
void run_callable(const void* callable, SourceLocation) {
  static_cast<void>((*static_cast<Callable*>(const_cast<void*>(callable)))());
}

}  // namespace detail

// Registers a test that calls `body` (any callable taking no arguments; a copy is kept), at
// the position `where`. The registry copies what it needs: name, body and option texts may go
// away after the call.
template <class Body>
void register_test(detail::TextRef name, Body&& body, TestOptions options = {},
                   SourceLocation where = SourceLocation::current()) {
  using Callable = std::decay_t<Body>;
  auto* kept = new Callable(static_cast<Body&&>(body));
  detail::add_test(nullptr, name, {}, {&detail::run_callable<Callable>, kept}, options, where,
                   name.size());
}

// Runs every registered test, sorted by name, with the command line of main(); returns the
// process exit status, for a main() of one's own.
int run_registered(int argc, char** argv);

namespace detail {

// RUNNER_TEST's registration, made during static initialization.
struct TestRegistration {
  TestRegistration(const char* (*scope)(), const char* name, void (*body)(),
                   const TestOptions& options, SourceLocation where);
};

// How a fixture test runs: set_up, then the body, then tear_down whenever set_up returned
// (also after the body failed or threw); a failure in any of them is the test's.
void run_fixture_phases(void* test, void (*set_up)(void*), void (*body)(void*),
                        void (*tear_down)(void*), SourceLocation where);

// Reaches a fixture test's members, protected ones included: the test befriends it.
template <class Test>
struct FixtureAccess {
  static void set_up(void* test) {
    if constexpr (requires(Test & t) { t.set_up(); }) static_cast<Test*>(test)->set_up();
  }
  static void body(void* test) {
    Test& t = *static_cast<Test*>(test);
    if constexpr (requires { t.runner_row; }) {
      t.runner_body(*t.runner_row);
    } else {
      t.runner_body();
    }
  }
  static void tear_down(void* test) {
    if constexpr (requires(Test & t) { t.tear_down(); }) static_cast<Test*>(test)->tear_down();
  }
};

// Runs a fresh Test (for a table, referring to the row `row` points to, when not null).
template <class Test>
void run_fixture_test(const void* row, SourceLocation where) {
  // Deletes the test however the phases end.
  struct Owner {
    Test* test;
    ~Owner() { delete test; }
  } owner{new Test()};
  if constexpr (requires { owner.test->runner_row; }) {
    owner.test->runner_row =
        static_cast<std::remove_reference_t<decltype(*owner.test->runner_row)>*>(row);
  }
  run_fixture_phases(owner.test, &FixtureAccess<Test>::set_up, &FixtureAccess<Test>::body,
                     &FixtureAccess<Test>::tear_down, where);
}

// RUNNER_TEST_F's registration: each run makes a fresh Test (derived from the fixture).
struct FixtureRegistration {
  template <class Test>
  FixtureRegistration(const char* (*scope)(), const char* name, Test*, const TestOptions& options,
                      SourceLocation where) {
    TextRef text(name);
    add_test(scope, text, {}, {&run_fixture_test<Test>, nullptr}, options, where, text.size());
  }
};

// Names RUNNER_TEST_TYPED's class template, a template argument of TypedRegistration.
template <template <class> class Test>
struct TypedTest {};

template <void (*Run)()>
void run_function(const void*, SourceLocation) {
  Run();
}

// One type of a typed test: the type, also as TypeTag<T> (whose name keeps const, volatile and
// references), and the test's body for it.
template <class T>
struct TypeTag {};
struct TypedCase {
  const std::type_info* type;
  const std::type_info* tag;
  BodyCall body;
};

// Registers one test per case, named name<type>; two types whose names show alike are told
// apart by their positions in the list.
void add_typed_tests(const char* (*scope)(), TextRef name, const TypedCase* cases,
                     std::size_t count, SourceLocation where);

// The types of a list, each once, in the order of their first appearance: types<Kept...>
// after the rest.
template <class Kept, class... Rest>
struct UniqueTypes {
  using type = Kept;
};
template <class... Kept, class First, class... Rest>
struct UniqueTypes<types<Kept...>, First, Rest...>
    : UniqueTypes<std::conditional_t<(std::is_same_v<First, Kept> || ...), types<Kept...>,
                                     types<Kept..., First>>,
                  Rest...> {};

// RUNNER_TEST_TYPED's registration: one test per distinct type, named name<type>. A type named
// twice (long and std::int64_t on one platform) is one test.
struct TypedRegistration {
  template <template <class> class Test, class... Types>
  TypedRegistration(const char* (*scope)(), const char* name, types<Types...>, TypedTest<Test>,
                    SourceLocation where) {
    add<Test>(scope, name, typename UniqueTypes<types<>, Types...>::type{}, where);
  }

 private:
  template <template <class> class Test, class... Types>
  static void add(const char* (*scope)(), const char* name, types<Types...>, SourceLocation where) {
    if constexpr (sizeof...(Types) > 0) {
      const TypedCase cases[] = {{&typeid(Types),
                                  &typeid(TypeTag<Types>),
                                  {&run_function<&Test<Types>::run>, nullptr}}...};
      add_typed_tests(scope, TextRef(name), cases, sizeof...(Types), where);
    }
  }
};

template <class Rows>
using TableRow =
    std::remove_cvref_t<decltype(*range_begin(std::declval<const std::remove_cvref_t<Rows>&>()))>;

template <class Row>
concept NamedRow = requires(const Row& row) {
  TextRef(row.name);
};

// A row whose operator<< text names it: not an array or a pointer other than a C string.
template <class Row>
concept StreamableRow =
    !std::is_array_v<Row> &&
    (!std::is_pointer_v<Row> || CharPointer<Row>)&&!std::is_member_pointer_v<Row> &&
    Streamable<Row>;

// The part of a table test's name after "::": the row's name member, its operator<< text, or
// its index.
template <class Row>
NameSuffix row_suffix(const Row& row, std::size_t index) {
  NameSuffix suffix;
  if constexpr (NamedRow<Row>) {
    suffix.kind = NameSuffix::Kind::row_text;
    suffix.text = TextRef(row.name);
  } else if constexpr (StreamableRow<Row>) {
    suffix.kind = NameSuffix::Kind::row_streamed;
    suffix.streamed = stream_ref(row);
  } else {
    suffix.kind = NameSuffix::Kind::row_index;
    suffix.index = index;
  }
  return suffix;
}

// One test per row of a table, named NAME::ROW, each running `run` with the row.
template <class Rows>
void add_table_tests(const char* (*scope)(), const char* name, const Rows& rows,
                     void (*run)(const void* row, SourceLocation where), const TestOptions& options,
                     SourceLocation where) {
  static_assert(std::is_lvalue_reference_v<decltype(*range_begin(rows))>,
                "the rows of a test table must be objects that outlive the run");
  TextRef text(name);
  std::size_t index = 0;
  for (const auto& row : rows) {
    add_test(scope, text, row_suffix(row, index), {run, __builtin_addressof(row)}, options, where,
             text.size());
    ++index;
  }
}

// A table test's body with its row.
template <class Row, void (*Body)(const Row&)>
void run_row(const void* row, SourceLocation) {
  Body(*static_cast<const Row*>(row));
}

// RUNNER_TEST_TABLE's registration: one test per row, which refers to the row where it is.
struct TableRegistration {
  template <class Rows, class Row, void (*Body)(const Row&)>
  TableRegistration(const char* (*scope)(), const char* name, const Rows& rows,
                    std::integral_constant<void (*)(const Row&), Body>, const TestOptions& options,
                    SourceLocation where) {
    add_table_tests(scope, name, rows, &run_row<Row, Body>, options, where);
  }
  // The rows must have static storage, not be a temporary.
  template <class Rows, class Row, void (*Body)(const Row&)>
  TableRegistration(const char* (*)(), const char*, const Rows&&,
                    std::integral_constant<void (*)(const Row&), Body>, const TestOptions&,
                    SourceLocation) = delete;
};

// RUNNER_TEST_TABLE_F's registration: one test per row, each run with a fresh Test that
// refers to its row.
struct TableFixtureRegistration {
  template <class Rows, class Test>
  TableFixtureRegistration(const char* (*scope)(), const char* name, const Rows& rows, Test*,
                           const TestOptions& options, SourceLocation where) {
    add_table_tests(scope, name, rows, &run_fixture_test<Test>, options, where);
  }
  template <class Rows, class Test>
  TableFixtureRegistration(const char* (*)(), const char*, const Rows&&, Test*, const TestOptions&,
                           SourceLocation) = delete;
};

}  // namespace detail
}  // namespace runner

// The signature of the enclosing function, namespaces included.
#if defined(_MSC_VER) && !defined(__clang__)
#define RUNNER_DETAIL_SIGNATURE __FUNCSIG__
#else
#define RUNNER_DETAIL_SIGNATURE __PRETTY_FUNCTION__
#endif

// A function beside the test whose signature tells the test's namespaces.
#define RUNNER_DETAIL_SCOPE(name)            \
  static const char* runner_scope_##name() { \
    return RUNNER_DETAIL_SIGNATURE;          \
  }

// Defines and registers a test: RUNNER_TEST(name, options...) { body }. The options are
// designated initializers of runner::TestOptions, e.g. RUNNER_TEST(slow, .ignore = "slow").
// The test passes unless its body fails a check, calls runner::fail or throws. Its name is
// `name` behind the namespaces it is defined in (geometry::area), unnamed ones left out.
#define RUNNER_TEST(name, ...)                                                                   \
  RUNNER_DETAIL_SCOPE(name)                                                                      \
  static void runner_test_body_##name();                                                         \
  static const ::runner::detail::TestRegistration runner_test_registration_##name{               \
      &runner_scope_##name, #name, &runner_test_body_##name, ::runner::TestOptions{__VA_ARGS__}, \
      ::runner::SourceLocation::current()};                                                      \
  static void runner_test_body_##name()

// Defines and registers one test per element of `rows` (an array or range with static
// storage): RUNNER_TEST_TABLE(name, rows, options...) { body using `row` }. Each test is named
// name::<row name>: the row's `name` member, else its operator<< text, else its index.
#define RUNNER_TEST_TABLE(name, rows, ...)                                                        \
  RUNNER_DETAIL_SCOPE(name)                                                                       \
  static void runner_table_body_##name(                                                           \
      [[maybe_unused]] const ::runner::detail::TableRow<decltype(rows)>& row);                    \
  static const ::runner::detail::TableRegistration runner_table_registration_##name{              \
      &runner_scope_##name,                                                                       \
      #name,                                                                                      \
      rows,                                                                                       \
      ::std::integral_constant<decltype(&runner_table_body_##name), &runner_table_body_##name>{}, \
      ::runner::TestOptions{__VA_ARGS__},                                                         \
      ::runner::SourceLocation::current()};                                                       \
  static void runner_table_body_##name(                                                           \
      [[maybe_unused]] const ::runner::detail::TableRow<decltype(rows)>& row)

// Defines and registers a test whose body is a member function of a fresh object of a class
// derived from `fixture` (default-constructed for each run): RUNNER_TEST_F(fixture, name,
// options...) { body using the fixture's members }. The fixture's set_up() and tear_down()
// members, when it has them (public or protected), run before and after the body; tear_down
// runs whenever set_up returned. Checks belong there rather than in a destructor, which may
// not throw.
#define RUNNER_TEST_F(fixture, name, ...)                                             \
  namespace {                                                                         \
  struct runner_fixture_test_##name final : fixture {                                 \
    void runner_body();                                                               \
    friend struct ::runner::detail::FixtureAccess<runner_fixture_test_##name>;        \
  };                                                                                  \
  }                                                                                   \
  RUNNER_DETAIL_SCOPE(name)                                                           \
  static const ::runner::detail::FixtureRegistration runner_test_registration_##name{ \
      &runner_scope_##name, #name, static_cast<runner_fixture_test_##name*>(nullptr), \
      ::runner::TestOptions{__VA_ARGS__}, ::runner::SourceLocation::current()};       \
  void runner_fixture_test_##name::runner_body()

// RUNNER_TEST_TABLE with a fixture: one test per row of `rows`, each with a fresh object of a
// class derived from `fixture` as in RUNNER_TEST_F, the body seeing the row as `row`.
#define RUNNER_TEST_TABLE_F(fixture, name, rows, ...)                                         \
  namespace {                                                                                 \
  struct runner_fixture_test_##name final : fixture {                                         \
    const ::runner::detail::TableRow<decltype(rows)>* runner_row = nullptr;                   \
    void runner_body([[maybe_unused]] const ::runner::detail::TableRow<decltype(rows)>& row); \
    friend struct ::runner::detail::FixtureAccess<runner_fixture_test_##name>;                \
  };                                                                                          \
  }                                                                                           \
  RUNNER_DETAIL_SCOPE(name)                                                                   \
  static const ::runner::detail::TableFixtureRegistration runner_table_registration_##name{   \
      &runner_scope_##name,                                                                   \
      #name,                                                                                  \
      rows,                                                                                   \
      static_cast<runner_fixture_test_##name*>(nullptr),                                      \
      ::runner::TestOptions{__VA_ARGS__},                                                     \
      ::runner::SourceLocation::current()};                                                   \
  void runner_fixture_test_##name::runner_body(                                               \
      [[maybe_unused]] const ::runner::detail::TableRow<decltype(rows)>& row)

// Defines and registers one test per type of a runner::types list: RUNNER_TEST_TYPED(name,
// runner::types<int, long>) { body using the type as T }. Each is named name<type>.
#define RUNNER_TEST_TYPED(name, ...)                                                 \
  namespace {                                                                        \
  template <class T>                                                                 \
  struct runner_typed_test_##name {                                                  \
    static void run();                                                               \
  };                                                                                 \
  }                                                                                  \
  RUNNER_DETAIL_SCOPE(name)                                                          \
  static const ::runner::detail::TypedRegistration runner_typed_registration_##name{ \
      &runner_scope_##name, #name, __VA_ARGS__{},                                    \
      ::runner::detail::TypedTest<runner_typed_test_##name>{},                       \
      ::runner::SourceLocation::current()};                                          \
  template <class T>                                                                 \
  void runner_typed_test_##name<T>::run()

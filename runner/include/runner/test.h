// Writing tests: self-registering tests, table-driven tests and checks. A program of such tests
// links runner::main, or calls run_registered from a main of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "runner/check.h"
#include "runner/runner.h"
#include "runner/source_location.h"
#include "runner/test_entry.h"

namespace runner {

// A length of time for TestOptions::timeout: runner::seconds(2), runner::milliseconds(500).
struct Duration {
  std::uint32_t milliseconds = 0;
};
constexpr Duration seconds(double count) {
  return {static_cast<std::uint32_t>(count * 1000 + 0.5)};
}
constexpr Duration milliseconds(std::uint32_t count) {
  return {count};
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

// Registers a test that calls `body`, at the position `where`. The registry copies what it
// needs: name, body and option texts may go away after the call.
void register_test(std::string name, std::function<void()> body, TestOptions options = {},
                   SourceLocation where = SourceLocation::current());

// Every registered test, sorted by name (byte order); tests with one name are all there.
std::vector<const TestEntry*> registered_tests();

// Runs every registered test, sorted by name, with the command line of main(); returns the
// process exit status, for a main() of one's own.
int run_registered(int argc, char** argv);

namespace detail {

// register_test with the width of the name in the source, for the entry's end column.
void add_test(std::string name, std::function<void()> body, const TestOptions& options,
              SourceLocation where, std::size_t name_width);

// The enclosing namespaces of a test, as "outer::inner::" ("" at global scope; unnamed
// namespaces left out), read from the signature of a function the macro defines beside it.
std::string test_scope(const char* signature);

// A test's name: its scope, then `name`.
inline std::string scoped_name(const char* (*scope)(), const char* name) {
  return test_scope(scope()) + name;
}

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

// RUNNER_TEST_F's registration: each run makes a fresh Test (derived from the fixture).
struct FixtureRegistration {
  template <class Test>
  FixtureRegistration(const char* (*scope)(), const char* name, Test*, const TestOptions& options,
                      SourceLocation where) {
    add_test(
        scoped_name(scope, name),
        [where] {
          auto test = std::make_unique<Test>();
          run_fixture_phases(test.get(), &FixtureAccess<Test>::set_up, &FixtureAccess<Test>::body,
                             &FixtureAccess<Test>::tear_down, where);
        },
        options, where, std::string_view(name).size());
  }
};

// The name of a type in a typed test's name: as written in source, std::string and
// std::string_view by those names.
std::string type_display_name(const std::type_info& type);

// Names RUNNER_TEST_TYPED's class template, a template argument of TypedRegistration.
template <template <class> class Test>
struct TypedTest {};

// RUNNER_TEST_TYPED's registration: one test per type, named name<type>.
struct TypedRegistration {
  template <template <class> class Test, class... Types>
  TypedRegistration(const char* (*scope)(), const char* name, types<Types...>, TypedTest<Test>,
                    SourceLocation where) {
    std::string prefix = scoped_name(scope, name);
    (add_test(prefix + "<" + type_display_name(typeid(Types)) + ">", &Test<Types>::run,
              TestOptions{}, where, std::string_view(name).size()),
     ...);
  }
};

template <class Rows>
using TableRow = std::ranges::range_value_t<std::remove_cvref_t<Rows>>;

template <class Row>
concept NamedRow = requires(const Row& row) {
  std::string_view(row.name);
};

// A row whose operator<< text names it: not an array or a pointer other than a C string.
template <class Row>
concept StreamableRow =
    !std::is_array_v<Row> &&
    (!std::is_pointer_v<Row> || CharPointer<Row>)&&!std::is_member_pointer_v<Row> &&
    requires(std::ostream & out, const Row& row) {
  out << row;
};

// The part of a table test's name after "::": the row's name member, its operator<< text, or
// its index.
template <class Row>
std::string row_name(const Row& row, std::size_t index) {
  if constexpr (NamedRow<Row>) {
    return std::string(std::string_view(row.name));
  } else if constexpr (StreamableRow<Row>) {
    std::ostringstream out;
    out << row;
    return out.str();
  } else {
    return std::to_string(index);
  }
}

// One test per row of a table, named NAME::ROW, running `body_for(row)`'s callable.
template <class Rows, class BodyFor>
void add_table_tests(const char* (*scope)(), const char* name, const Rows& rows, BodyFor body_for,
                     const TestOptions& options, SourceLocation where) {
  static_assert(std::is_lvalue_reference_v<std::ranges::range_reference_t<const Rows&>>,
                "the rows of a test table must be objects that outlive the run");
  std::string prefix = scoped_name(scope, name) + "::";
  std::size_t index = 0;
  for (const auto& row : rows) {
    add_test(prefix + row_name(row, index), body_for(row), options, where,
             std::string_view(name).size());
    ++index;
  }
}

// RUNNER_TEST_TABLE's registration: one test per row, which refers to the row where it is.
struct TableRegistration {
  template <class Rows, class Row>
  TableRegistration(const char* (*scope)(), const char* name, const Rows& rows,
                    void (*body)(const Row&), const TestOptions& options, SourceLocation where) {
    add_table_tests(
        scope, name, rows, [body](const Row& row) { return [body, &row] { body(row); }; }, options,
        where);
  }
  // The rows must have static storage, not be a temporary.
  template <class Rows, class Row>
  TableRegistration(const char* (*)(), const char*, const Rows&&, void (*)(const Row&),
                    const TestOptions&, SourceLocation) = delete;
};

// RUNNER_TEST_TABLE_F's registration: one test per row, each run with a fresh Test that
// refers to its row.
struct TableFixtureRegistration {
  template <class Rows, class Test>
  TableFixtureRegistration(const char* (*scope)(), const char* name, const Rows& rows, Test*,
                           const TestOptions& options, SourceLocation where) {
    add_table_tests(
        scope, name, rows,
        [where](const auto& row) {
          return [&row, where] {
            auto test = std::make_unique<Test>();
            test->runner_row = &row;
            run_fixture_phases(test.get(), &FixtureAccess<Test>::set_up, &FixtureAccess<Test>::body,
                               &FixtureAccess<Test>::tear_down, where);
          };
        },
        options, where);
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
#define RUNNER_TEST_TABLE(name, rows, ...)                                           \
  RUNNER_DETAIL_SCOPE(name)                                                          \
  static void runner_table_body_##name(                                              \
      [[maybe_unused]] const ::runner::detail::TableRow<decltype(rows)>& row);       \
  static const ::runner::detail::TableRegistration runner_table_registration_##name{ \
      &runner_scope_##name,                                                          \
      #name,                                                                         \
      rows,                                                                          \
      &runner_table_body_##name,                                                     \
      ::runner::TestOptions{__VA_ARGS__},                                            \
      ::runner::SourceLocation::current()};                                          \
  static void runner_table_body_##name(                                              \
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

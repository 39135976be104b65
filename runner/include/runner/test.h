// Writing tests: self-registering tests, table-driven tests and checks. A program of such tests
// links runner::main, or calls run_registered from a main of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runner/check.h"
#include "runner/runner.h"
#include "runner/source_location.h"
#include "runner/test_entry.h"

namespace runner {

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
};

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

// RUNNER_TEST's registration, made during static initialization.
struct TestRegistration {
  TestRegistration(const char* name, void (*body)(), const TestOptions& options,
                   SourceLocation where);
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

// RUNNER_TEST_TABLE's registration: one test per row, which refers to the row where it is.
struct TableRegistration {
  template <class Rows, class Row>
  TableRegistration(const char* name, const Rows& rows, void (*body)(const Row&),
                    const TestOptions& options, SourceLocation where) {
    static_assert(std::is_lvalue_reference_v<std::ranges::range_reference_t<const Rows&>>,
                  "the rows of a test table must be objects that outlive the run");
    std::string prefix = std::string(name) + "::";
    std::size_t index = 0;
    for (const Row& row : rows) {
      add_test(
          prefix + row_name(row, index), [body, &row] { body(row); }, options, where,
          std::string_view(name).size());
      ++index;
    }
  }
  // The rows must have static storage, not be a temporary.
  template <class Rows, class Row>
  TableRegistration(const char*, const Rows&&, void (*)(const Row&), const TestOptions&,
                    SourceLocation) = delete;
};

}  // namespace detail
}  // namespace runner

// Defines and registers a test: RUNNER_TEST(name, options...) { body }. The options are
// designated initializers of runner::TestOptions, e.g. RUNNER_TEST(slow, .ignore = "slow").
// The test passes unless its body fails a check, calls runner::fail or throws.
#define RUNNER_TEST(name, ...)                                                     \
  static void runner_test_body_##name();                                           \
  static const ::runner::detail::TestRegistration runner_test_registration_##name{ \
      #name, &runner_test_body_##name, ::runner::TestOptions{__VA_ARGS__},         \
      ::runner::SourceLocation::current()};                                        \
  static void runner_test_body_##name()

// Defines and registers one test per element of `rows` (an array or range with static
// storage): RUNNER_TEST_TABLE(name, rows, options...) { body using `row` }. Each test is named
// name::<row name>: the row's `name` member, else its operator<< text, else its index.
#define RUNNER_TEST_TABLE(name, rows, ...)                                           \
  static void runner_table_body_##name(                                              \
      [[maybe_unused]] const ::runner::detail::TableRow<decltype(rows)>& row);       \
  static const ::runner::detail::TableRegistration runner_table_registration_##name{ \
      #name, rows, &runner_table_body_##name, ::runner::TestOptions{__VA_ARGS__},    \
      ::runner::SourceLocation::current()};                                          \
  static void runner_table_body_##name(                                              \
      [[maybe_unused]] const ::runner::detail::TableRow<decltype(rows)>& row)

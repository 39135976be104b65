// The registry the macros fill: names, options and positions of its entries, and its order.
#include <runner/runner.h>
#include <runner/test.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const runner::TestEntry* find_entry(std::string_view name) {
  for (const runner::TestEntry* entry : runner::registered_tests()) {
    if (entry->name == name) return entry;
  }
  runner::fail("no registered test named " + std::string(name));
}

std::atomic<int> registered_calls{0};
const unsigned registration_line = __LINE__ + 2;
const bool registered_at_start =
    (runner::register_test(
         "registry::registered_at_start", [] { ++registered_calls; },
         {.ignore = "only its entry is checked", .kind = runner::TestKind::integration}),
     true);

struct Word {
  const char* name;
  int length;
};
const Word words[] = {{"alpha", 5}, {"beta", 4}};
const char* const streamed[] = {"first", "second"};
struct Opaque {
  int value;
};
const Opaque opaque[] = {{1}, {2}, {3}};

}  // namespace

RUNNER_TEST_TABLE(registry_row_named, words) {
  runner::check_eq(std::string_view(row.name).size(), row.length);
}
RUNNER_TEST_TABLE(registry_row_streamed, streamed) {
  RUNNER_CHECK(row != nullptr);
}
RUNNER_TEST_TABLE(registry_row_indexed, opaque) {
  runner::check_gt(row.value, 0);
}

RUNNER_TEST(registry_table_rows_are_named_by_name_member_text_or_index) {
  for (const char* name :
       {"registry_row_named::alpha", "registry_row_named::beta", "registry_row_streamed::first",
        "registry_row_streamed::second", "registry_row_indexed::0", "registry_row_indexed::2"}) {
    runner::check_eq(std::string_view(find_entry(name)->name), name);
  }
}

RUNNER_TEST(registry_is_sorted_by_name) {
  std::vector<const runner::TestEntry*> tests = runner::registered_tests();
  runner::check_gt(tests.size(), 10u);
  RUNNER_CHECK(std::is_sorted(tests.begin(), tests.end(), [](auto* a, auto* b) {
    return std::string_view(a->name) < std::string_view(b->name);
  }));
}

RUNNER_TEST(registry_entry_has_the_macro_position_and_unit_kind) {
  const unsigned macro_line = __LINE__ - 1;
  const runner::TestEntry* entry =
      find_entry("registry_entry_has_the_macro_position_and_unit_kind");
  runner::check_eq(std::string_view(entry->source_path), "runner/test/self/registry_test.cpp");
  runner::check_eq(entry->start_line, macro_line);
  runner::check_eq(entry->end_line, entry->start_line);
  runner::check_gt(entry->end_col, entry->start_col);
  runner::check_eq(entry->test_kind, runner::TestKind::unit);
  RUNNER_CHECK(!entry->ignore);
  RUNNER_CHECK(entry->expected_failure.kind == runner::ExpectedFailureKind::none);
  RUNNER_CHECK(entry->body != nullptr && entry->test == nullptr && entry->bench == nullptr);
}

RUNNER_TEST(registry_should_fail, .should_fail = true) {
  runner::fail("expected");
}
RUNNER_TEST(registry_should_fail_with, .should_fail_with = "expected text") {
  runner::fail("the expected text");
}
RUNNER_TEST(registry_ignored_without_reason, .ignore = "") {}

RUNNER_TEST(registry_options_reach_the_entries) {
  const runner::TestEntry* any = find_entry("registry_should_fail");
  RUNNER_CHECK(any->expected_failure.kind == runner::ExpectedFailureKind::any);
  const runner::TestEntry* with = find_entry("registry_should_fail_with");
  RUNNER_CHECK(with->expected_failure.kind == runner::ExpectedFailureKind::with_message);
  runner::check_eq(with->expected_failure.message, "expected text");
  const runner::TestEntry* ignored = find_entry("registry_ignored_without_reason");
  RUNNER_CHECK(ignored->ignore);
  runner::check_eq(ignored->ignore_message, nullptr);
}

RUNNER_TEST(registry_register_test_keeps_its_arguments) {
  RUNNER_CHECK(registered_at_start);
  const runner::TestEntry* entry = find_entry("registry::registered_at_start");
  RUNNER_CHECK(entry->ignore);
  runner::check_eq(entry->ignore_message, "only its entry is checked");
  runner::check_eq(entry->test_kind, runner::TestKind::integration);
  runner::check_eq(entry->start_line, registration_line);
  int before = registered_calls;
  entry->body->run();
  runner::check_eq(registered_calls.load(), before + 1);
}

RUNNER_TEST(registry_register_test_copies_what_it_is_given) {
  std::string name = "registry::registered_in_a_test";
  std::string reason = "registered while the run goes on";
  runner::register_test(name, [] {}, {.ignore = reason.c_str(), .should_fail_with = "text"});
  name.assign(name.size(), 'x');
  reason.assign(reason.size(), 'x');
  const runner::TestEntry* entry = find_entry("registry::registered_in_a_test");
  runner::check_eq(entry->ignore_message, "registered while the run goes on");
  runner::check_eq(entry->expected_failure.message, "text");
}

namespace {
std::atomic<int> callable_calls{0};
void count_a_call() {
  ++callable_calls;
}
}  // namespace

// Whatever callable without arguments a std::function<void()> took: a function, and a lambda
// whose result is dropped.
RUNNER_TEST(registry_register_test_takes_any_callable_without_arguments) {
  runner::register_test("registry::registered_function", count_a_call, {.ignore = "run here"});
  runner::register_test("registry::registered_returning", [] { return ++callable_calls; },
                        {.ignore = "run here"});
  int before = callable_calls;
  find_entry("registry::registered_function")->body->run();
  find_entry("registry::registered_returning")->body->run();
  runner::check_eq(callable_calls.load(), before + 2);
}

// Two classes of one name, local to blocks of one function: distinct types that show alike.
// (Outside the unnamed namespace, whose name would show in theirs.)
inline auto two_locals() {
  struct Local {};
  Local first;
  {
    struct Local {};
    return std::pair{first, Local{}};
  }
}
using FirstLocal = decltype(two_locals().first);
using SecondLocal = decltype(two_locals().second);

namespace {

std::vector<std::string> names_starting_with(std::string_view prefix) {
  std::vector<std::string> names;
  for (const runner::TestEntry* entry : runner::registered_tests()) {
    if (std::string_view(entry->name).starts_with(prefix)) names.emplace_back(entry->name);
  }
  return names;
}

}  // namespace

// int32_t and int64_t are each another name of one of the other three on every platform.
RUNNER_TEST_TYPED(registry_typed_once,
                  runner::types<int, std::int32_t, long, std::int64_t, long long, int>) {
  RUNNER_CHECK(T{} == 0);
}
RUNNER_TEST_TYPED(registry_typed_alike, runner::types<int, const int, FirstLocal, SecondLocal>) {}

RUNNER_TEST(registry_typed_test_has_one_test_per_distinct_type) {
  runner::check_eq(
      names_starting_with("registry_typed_once<"),
      std::vector<std::string>{"registry_typed_once<int>", "registry_typed_once<long long>",
                               "registry_typed_once<long>"});
}

// Types whose plain names are alike still make tests of distinct names: const shows, and
// classes of one name take their positions in the list.
RUNNER_TEST(registry_typed_types_that_show_alike_have_distinct_names) {
  runner::check_eq(
      names_starting_with("registry_typed_alike<"),
      std::vector<std::string>{"registry_typed_alike<int const>", "registry_typed_alike<int>",
                               "registry_typed_alike<two_locals()::Local>#2",
                               "registry_typed_alike<two_locals()::Local>#3"});
}

// A timeout under a millisecond is one millisecond, never none.
RUNNER_TEST(registry_timeout_of_half_a_millisecond, .ignore = "only its entry is checked",
            .timeout = runner::seconds(0.0005)) {}
RUNNER_TEST(registry_timeout_under_a_millisecond, .ignore = "only its entry is checked",
            .timeout = runner::milliseconds(0.2)) {}
RUNNER_TEST(registry_timeout_of_seconds, .ignore = "only its entry is checked",
            .timeout = runner::seconds(2.5)) {}

RUNNER_TEST(registry_timeouts_round_to_milliseconds_and_never_to_none) {
  runner::check_eq(find_entry("registry_timeout_of_half_a_millisecond")->timeout_ms, 1u);
  runner::check_eq(find_entry("registry_timeout_under_a_millisecond")->timeout_ms, 1u);
  runner::check_eq(find_entry("registry_timeout_of_seconds")->timeout_ms, 2500u);
  runner::check_eq(find_entry("registry_is_sorted_by_name")->timeout_ms, 0u);
}

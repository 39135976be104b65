// The registry of the native_corvel suite: the 22 tests as the runner sees them, with the
// fixed description of each (its name, kind and source position) and the conversion of a
// body's end into a test function's result.
#include "native_corvel.h"

#include <runner/runner.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "test_bodies.h"

namespace native_corvel {
namespace {

namespace fs = std::filesystem;

// A test function's result from the termination status of its body: 0 is success.
std::optional<std::string> termination_result(int status) {
  if (status == 0) return std::nullopt;
  return "the test returned a termination value with a non-zero status code (" +
         std::to_string(status) + ") which indicates a failure";
}

// A body that returns normally ends with status 0; a failed check leaves by the runner's
// failure instead.
template <void (*Body)()>
std::optional<std::string> test_function() {
  Body();
  return termination_result(0);
}

// Where the registry says each test stands. These are not positions in this file and are not
// meant to follow it: they are part of the suite's fixed description of its tests (the name
// "tests/native_corvel", each test's name at column 4 of one line, the lines in the order the
// tests are written), which every build of the suite reports the same. The runner shows them in
// the `discovered` events of a JSON listing and as the position of a failure that is not raised
// through runner::fail (an escaping exception, or a test function's error text), so what the
// suite reports about its tests stays the same byte for byte however its files are edited; a
// body's own checks report their real position in tests/native_corvel.cpp through runner::fail
// (fault_check.py checks that file name). Keep the numbers when moving bodies.
//
// "tests/native_corvel" with the build platform's separator.
constexpr auto SOURCE_PATH = [] {
  constexpr std::string_view text = "tests/native_corvel";
  std::array<char, text.size() + 1> path{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    path[i] = text[i] == '/' ? static_cast<char>(fs::path::preferred_separator) : text[i];
  }
  return path;
}();

// A test whose name stands on `line` from column 4 to `end_col` (one past its last character,
// checked below) of the reproduced source.
constexpr runner::TestEntry integration_test(const char* name, unsigned line, unsigned end_col,
                                             runner::TestFunction test) {
  runner::TestEntry entry;
  entry.name = name;
  entry.source_path = SOURCE_PATH.data();
  entry.start_line = line;
  entry.start_col = 4;
  entry.end_line = line;
  entry.end_col = end_col;
  entry.test_kind = runner::TestKind::integration;
  entry.test = test;
  return entry;
}

// In ascending byte order of the names.
constexpr runner::TestEntry TESTS[] = {
    integration_test("deferred_send_does_not_wake_idle_poll", 380, 41,
                     test_function<deferred_send_does_not_wake_idle_poll>),
    integration_test("native_cleanup_session_empty", 133, 32,
                     test_function<native_cleanup_session_empty>),
    integration_test("native_deliver", 163, 18, test_function<native_deliver>),
    integration_test("native_deliver_no_target", 194, 28, test_function<native_deliver_no_target>),
    integration_test("native_deliver_with_both_args_backward_compat", 613, 49,
                     test_function<native_deliver_with_both_args_backward_compat>),
    integration_test("native_deliver_without_from_arg_resolution_error", 574, 52,
                     test_function<native_deliver_without_from_arg_resolution_error>),
    integration_test("native_list_empty", 59, 21, test_function<native_list_empty>),
    integration_test("native_live_commune_with_explicit_id", 746, 40,
                     test_function<native_live_commune_with_explicit_id>),
    integration_test("native_live_commune_without_self_id_resolution_error", 723, 56,
                     test_function<native_live_commune_without_self_id_resolution_error>),
    integration_test("native_live_psyche_download_without_self_id_resolution_error", 777, 64,
                     test_function<native_live_psyche_download_without_self_id_resolution_error>),
    integration_test("native_live_signoff_with_true_as_first_arg", 807, 46,
                     test_function<native_live_signoff_with_true_as_first_arg>),
    integration_test("native_poll_and_deliver", 322, 27, test_function<native_poll_and_deliver>),
    integration_test("native_reboot_without_id_resolution_error", 696, 45,
                     test_function<native_reboot_without_id_resolution_error>),
    integration_test("native_reply", 218, 16, test_function<native_reply>),
    integration_test("native_reply_without_my_id_resolution_error", 646, 47,
                     test_function<native_reply_without_my_id_resolution_error>),
    integration_test("native_send_without_from_resolution_error", 671, 45,
                     test_function<native_send_without_from_resolution_error>),
    integration_test("native_session_resume_empty", 148, 31,
                     test_function<native_session_resume_empty>),
    integration_test("native_session_resume_skip_worker", 268, 37,
                     test_function<native_session_resume_skip_worker>),
    integration_test("native_setup", 78, 16, test_function<native_setup>),
    integration_test("native_spool_fallback", 521, 25, test_function<native_spool_fallback>),
    integration_test("native_stop_all", 115, 19, test_function<native_stop_all>),
    integration_test("native_stop_nonexistent", 98, 27, test_function<native_stop_nonexistent>),
};

static_assert(std::size(TESTS) == 22);
static_assert(std::ranges::is_sorted(TESTS, {}, [](const runner::TestEntry& e) {
  return std::string_view(e.name);
}));
static_assert(std::ranges::all_of(TESTS, [](const runner::TestEntry& e) {
  return e.end_col == e.start_col + std::string_view(e.name).size();
}));

constexpr auto REGISTRY = [] {
  std::array<const runner::TestEntry*, std::size(TESTS)> refs{};
  for (std::size_t i = 0; i < refs.size(); ++i) refs[i] = &TESTS[i];
  return refs;
}();

}  // namespace

std::span<const runner::TestEntry* const> registry() {
  return REGISTRY;
}

}  // namespace native_corvel

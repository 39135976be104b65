// Expected outputs kept as files ("golden files"). The library target runner_golden holds
// this code for every test program that compares with expected files: runner_tests (files in
// runner/test/expected) and native_corvel_tests (files in tests/test/expected).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace runner_test {

// Compares actual with the expected file DIR/NAME. On a mismatch it writes actual beside the
// expected file as NAME.received (compare, or copy over once it is right) and fails with a
// unified diff; a match removes a stale NAME.received. With UPDATE_GOLDEN=1 in the
// environment, a mismatch replaces the expected file instead and passes.
::testing::AssertionResult matches_golden_in(const std::filesystem::path& dir,
                                             const std::string& actual, const std::string& name);

#ifdef GOLDEN_EXPECTED_DIR
// The same in the expected-file directory of the program being compiled, which its CMake
// target names in GOLDEN_EXPECTED_DIR.
inline ::testing::AssertionResult matches_golden(const std::string& actual,
                                                 const std::string& name) {
  return matches_golden_in(GOLDEN_EXPECTED_DIR, actual, name);
}
#endif

// The lines of expected and actual as a unified diff with three lines of context (empty when
// they are equal); labels name the two sides in its header.
std::string unified_diff(const std::string& expected, const std::string& actual,
                         const std::string& expected_label, const std::string& actual_label);

}  // namespace runner_test

// Expected outputs kept as files ("golden files") under runner/test/expected.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace runner_test {

// Compares actual with runner/test/expected/NAME. On a mismatch it writes actual beside the
// expected file as NAME.received (compare, or copy over once it is right) and fails with a
// unified diff; a match removes a stale NAME.received. With UPDATE_GOLDEN=1 in the
// environment, a mismatch replaces the expected file instead and passes.
::testing::AssertionResult matches_golden(const std::string& actual, const std::string& name);

// The lines of expected and actual as a unified diff with three lines of context (empty when
// they are equal); labels name the two sides in its header.
std::string unified_diff(const std::string& expected, const std::string& actual,
                         const std::string& expected_label, const std::string& actual_label);

}  // namespace runner_test

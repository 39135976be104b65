// The names of test entries in their order, for tests of selection, sharding and shuffling.
#pragma once

#include <string>
#include <vector>

#include "runner/runner.h"

namespace runner_test {

inline std::vector<std::string> names_of(const std::vector<runner::TestEntry>& entries) {
  std::vector<std::string> names;
  for (const runner::TestEntry& entry : entries) names.emplace_back(entry.name);
  return names;
}

}  // namespace runner_test

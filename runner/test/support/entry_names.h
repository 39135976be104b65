// The names of test entries in their order, and entries made from names, for tests of
// selection, sharding and shuffling.
#pragma once

#include <string>
#include <vector>

#include "engine/select.h"
#include "runner/runner.h"

namespace runner_test {

inline std::vector<std::string> names_of(const std::vector<runner::SelectedTest>& tests) {
  std::vector<std::string> names;
  for (const runner::SelectedTest& test : tests) names.emplace_back(test.entry->name);
  return names;
}

// Entries with these names, and a selection of them all (pointers into this object).
class NamedEntries {
 public:
  explicit NamedEntries(const std::vector<const char*>& names) {
    for (const char* name : names) {
      runner::TestEntry entry;
      entry.name = name;
      entries_.push_back(entry);
    }
  }
  NamedEntries(const NamedEntries&) = delete;
  NamedEntries& operator=(const NamedEntries&) = delete;
  std::vector<runner::SelectedTest> selection() const {
    std::vector<runner::SelectedTest> tests;
    for (const runner::TestEntry& entry : entries_) tests.push_back({&entry, false});
    return tests;
  }

 private:
  std::vector<runner::TestEntry> entries_;
};

inline std::vector<std::string> names_of(const std::vector<runner::TestEntry>& entries) {
  std::vector<std::string> names;
  for (const runner::TestEntry& entry : entries) names.emplace_back(entry.name);
  return names;
}

}  // namespace runner_test

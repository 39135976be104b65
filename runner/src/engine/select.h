// Which registry entries a run or a listing covers.
#pragma once

#include <span>
#include <vector>

#include "engine/runner_options.h"
#include "runner/runner.h"

namespace runner {

// A registry entry a run covers: the registry's own record (not a copy: a run of many tests
// keeps one pointer per test) and the `ignore` flag the run gives it, which the ignored mode
// clears.
struct SelectedTest {
  const TestEntry* entry = nullptr;
  bool ignore = false;
  // The entry as the run reports it.
  TestEntry as_run() const {
    TestEntry copy = *entry;
    copy.ignore = ignore;
    return copy;
  }
};

// The entries the filters, skip patterns, expected-failure exclusion and ignored mode keep,
// in registry order.
std::vector<SelectedTest> select_entries(const RunnerOptions& options,
                                         std::span<const TestEntry* const> registry);

// The part of `selected` that shard `shard.index` of `shard.total` runs, in the same order: the
// entries sorted by name are dealt out in turn, so every entry lands in exactly one shard and
// the split does not depend on the registry's order.
std::vector<SelectedTest> keep_shard(const Shard& shard, std::vector<SelectedTest> selected);

}  // namespace runner

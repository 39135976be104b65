// Which registry entries a run or a listing covers.
#pragma once

#include <span>
#include <vector>

#include "engine/runner_options.h"
#include "runner/runner.h"

namespace runner {

// The entries the filters, skip patterns, expected-failure exclusion and ignored mode keep,
// in registry order; each a copy whose `ignore` flag may have been cleared.
std::vector<TestEntry> select_tests(const RunnerOptions& options,
                                    std::span<const TestEntry* const> registry);

// The part of `selected` that shard `shard.index` of `shard.total` runs, in the same order: the
// entries sorted by name are dealt out in turn, so every entry lands in exactly one shard and
// the split does not depend on the registry's order.
std::vector<TestEntry> keep_shard(const Shard& shard, std::vector<TestEntry> selected);

}  // namespace runner

/*
 * Turns the registry into the list of tests to run. select_entries puts each entry through keep()
 * and settles its ignore flag; keep_shard can then cut that list down to one shard. Both return
 * their results in the order of their input.
 */
#include "engine/select.h"

#include <algorithm>
#include <string>
#include <string_view>
#include "engine/runner_options.h"

namespace runner {
namespace {

// Names and patterns are compared as bytes, whether or not they are valid text.
bool matches(std::string_view name, const std::string& pattern, bool exact) {
  // An empty pattern is found in every name, but in exact mode equals only an empty name.
  return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& patterns, bool exact) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return matches(name, pattern, exact); });
}

// An engine filter replaces the command line's filters and matches as a substring even when
// filter_exact is set; the skip patterns below apply either way.
bool keep(const RunnerOptions& options, const TestEntry& entry) {
  std::string_view name = entry.name;
  if (options.engine_filter) {
    // The engine narrows what the command line chose: a target's arguments may select a group
    // of which the engine asks for one test.
    if (!matches(name, *options.engine_filter, false)) return false;
  } else if (!options.filters.empty() &&
             !matches_any(name, options.filters, options.filter_exact)) {
    return false;
  }
  if (matches_any(name, options.skip, options.filter_exact)) return false;
  if (options.exclude_should_panic && entry.expected_failure.kind != ExpectedFailureKind::none) {
    return false;
  }
  // Only the `only` mode drops entries here, those not marked ignored; the other modes keep both
  // kinds.
  return options.ignored_mode != RunIgnored::only || entry.ignore;
}

}  // namespace

std::vector<SelectedTest> select_entries(const RunnerOptions& options,
                                         std::span<const TestEntry* const> registry) {
  std::vector<SelectedTest> selected;
  for (const TestEntry* entry : registry) {
    if (!keep(options, *entry)) continue;
    selected.push_back({entry, options.ignored_mode == RunIgnored::no && entry->ignore});
  }
  return selected;
}

std::vector<SelectedTest> keep_shard(const Shard& shard, std::vector<SelectedTest> selected) {
  std::vector<std::size_t> by_name(selected.size());
  for (std::size_t i = 0; i < by_name.size(); ++i) by_name[i] = i;
  // Sorts indices instead of entries, so `selected` keeps its order for the last loop.
  std::sort(by_name.begin(), by_name.end(), [&](std::size_t a, std::size_t b) {
    return std::string_view(selected[a].entry->name) < std::string_view(selected[b].entry->name);
  });
  std::vector<bool> kept(selected.size(), false);
  // With 5 entries and a total of 2, index 0 takes ranks 0, 2 and 4, and index 1 takes ranks 1 and
  // 3. The index counts from 0, and the total must not be 0, or the rank would never advance.
  for (std::size_t rank = shard.index; rank < by_name.size(); rank += shard.total)
    kept[by_name[rank]] = true;
  std::vector<SelectedTest> shard_entries;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (kept[i]) shard_entries.push_back(selected[i]);
  }
  return shard_entries;
}

}  // namespace runner

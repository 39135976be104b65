// Selection: filters, skip patterns, the expected-failure exclusion and ignored entries.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/runner_options.h"
#include "engine/select.h"
#include "programs/cli_names.h"
#include "support/entry_names.h"

namespace runner {
namespace {

using Names = std::vector<std::string>;

// Fills the test field of the fixture entries. Nothing in these tests calls it;
// CopiesKeepTheEntryFields only compares the pointer with the one in the copy.
std::optional<std::string> passes() {
  return std::nullopt;
}
void measures(Bencher&) {}

// The fixture names of programs/cli_names.h.
class NamesRegistry {
 public:
  NamesRegistry() {
    for (std::string_view name : cli_names::NAMES) {
      TestEntry entry;
      // data() drops the length of the view, so a fixture name has to be followed directly by a
      // null character to come through whole.
      entry.name = name.data();
      entry.test = passes;
      entries_.push_back(entry);
    }
    // The addresses are taken in a second pass, once entries_ is complete. Taken inside the first
    // loop they would dangle as soon as a push_back moved the vector to larger storage.
    for (const TestEntry& entry : entries_) pointers_.push_back(&entry);
  }
  // The span looks into pointers_, so it is good only while the registry lives; the tests keep the
  // registry in a local variable for that reason.
  std::span<const TestEntry* const> get() const { return pointers_; }

 private:
  std::vector<TestEntry> entries_;
  std::vector<const TestEntry*> pointers_;
};

using runner_test::names_of;

// The selection as the run reports it: each entry with the ignore flag the run gives it.
std::vector<TestEntry> selected_as_run(const RunnerOptions& options,
                                       std::span<const TestEntry* const> registry) {
  std::vector<TestEntry> entries;
  // select_entries leaves the registry entry as it is, and as_run() gives the entry with the flag
  // for this run. Comparing these results therefore covers both which entries are chosen and what
  // happens to their flags.
  for (const SelectedTest& test : select_entries(options, registry))
    entries.push_back(test.as_run());
  return entries;
}

// Builds an expected list by going through the fixture names in their own order, which is also the
// registry's order. The predicate returns true for the names to leave out, so a condition that
// keeps names has to be negated.
Names names_except(const std::function<bool(const std::string&)>& dropped) {
  Names names;
  for (std::string_view name : cli_names::NAMES) {
    if (!dropped(std::string(name))) names.emplace_back(name);
  }
  return names;
}

bool contains(const std::string& name, const char* part) {
  return name.find(part) != std::string::npos;
}

// One row of the table: set changes a default RunnerOptions, and expected holds the selected names
// in registry order.
struct NamesCase {
  const char* what;
  std::function<void(RunnerOptions&)> set;
  Names expected;
};

TEST(SelectTests, OverTheFixtureNames) {
  using O = RunnerOptions;
  const Names all = names_except([](const std::string&) { return false; });
  const std::vector<NamesCase> cases = {
      {"no filters", [](O&) {}, all},
      {"substring filter",
       [](O& o) { o.filters = {"native_deliver"}; },
       {"native_deliver", "native_deliver_no_target",
        "native_deliver_with_both_args_backward_compat",
        "native_deliver_without_from_arg_resolution_error"}},
      {"exact filter",
       [](O& o) {
         // Without filter_exact the same filter selects four names, as the row before shows; with
         // it only the name that equals the filter remains.
         o.filters = {"native_deliver"};
         o.filter_exact = true;
       },
       {"native_deliver"}},
      {"two filters give the union in registry order",
       [](O& o) {
         // The poll names come from the second filter, yet one of them stands first in the result:
         // the order of the filters has no influence.
         o.filters = {"native_reply", "poll"};
       },
       {"deferred_send_does_not_wake_idle_poll", "native_poll_and_deliver", "native_reply",
        "native_reply_without_my_id_resolution_error"}},
      {"overlapping filters select an entry once",
       [](O& o) {
         // All three patterns match native_setup, two of them being equal, and it must still
         // appear once.
         o.filters = {"native_setup", "setup", "native_setup"};
       },
       {"native_setup"}},
      {"filter and skip",
       [](O& o) {
         o.filters = {"native"};
         o.skip = {"resolution_error"};
       },
       names_except([](const std::string& name) {
         // Drops a name that fails the filter or matches the skip pattern: being selected by a
         // filter does not protect an entry from skip.
         return !contains(name, "native") || contains(name, "resolution_error");
       })},
      {"exact skip drops one entry",
       [](O& o) {
         o.skip = {"native_deliver"};
         // filter_exact governs the skip patterns as well. The next row has the same pattern
         // without it and loses four names instead of one.
         o.filter_exact = true;
       },
       names_except([](const std::string& name) { return name == "native_deliver"; })},
      {"substring skip drops four entries", [](O& o) { o.skip = {"native_deliver"}; },
       names_except([](const std::string& name) { return contains(name, "native_deliver"); })},
      {"several skip patterns",
       [](O& o) {
         o.skip = {"native_s", "native_l", "poll"};
       },
       names_except([](const std::string& name) {
         return contains(name, "native_s") || contains(name, "native_l") || contains(name, "poll");
       })},
      {"a filter matching nothing", [](O& o) { o.filters = {"no_such_test"}; }, {}},
      {"an empty filter matches every name", [](O& o) { o.filters = {""}; }, all},
      {"an empty exact filter matches no name",
       [](O& o) {
         // The empty text is part of every name, so as a substring filter it selects everything;
         // as an exact filter it would need an entry with an empty name.
         o.filters = {""};
         o.filter_exact = true;
       },
       {}},
      {"filters are case-sensitive", [](O& o) { o.filters = {"Native_setup"}; }, {}},
      {"exact means the whole name",
       [](O& o) {
         o.filters = {"native_setu"};
         o.filter_exact = true;
       },
       {}},
      {"an invalid byte matches nothing", [](O& o) { o.filters = {"native\xFF"}; }, {}},
      {"ignored only, none ignored", [](O& o) { o.ignored_mode = RunIgnored::only; }, {}},
      {"include ignored", [](O& o) { o.ignored_mode = RunIgnored::include; }, all},
  };
  NamesRegistry registry;
  for (const NamesCase& c : cases) {
    RunnerOptions options;
    c.set(options);
    // Vectors compare element by element, so a wrong order fails as much as a wrong name. The text
    // in c.what tells which row it was.
    EXPECT_EQ(names_of(selected_as_run(options, registry.get())), c.expected) << c.what;
  }
  RunnerOptions combined;
  combined.filters = {"native"};
  combined.skip = {"resolution_error"};
  // The table works out this case from the fixture names with contains(), so it would follow a
  // change in them. The fixed number does not: a new name with "native" and without
  // "resolution_error" makes it 16.
  EXPECT_EQ(selected_as_run(combined, registry.get()).size(), 15u);
}

// A registry with every kind of entry the selection distinguishes.
class MixedRegistry {
 public:
  // The order of these calls is part of the tests: the expected lists follow it, and
  // CopiesKeepTheEntryFields relies on "ignored" being at index 1.
  MixedRegistry() {
    add("plain", [](TestEntry&) {});
    add("ignored", [](TestEntry& e) {
      e.ignore = true;
      e.ignore_message = "slow";
    });
    add("bench", [](TestEntry& e) {
      // add() has already put passes into the entry, so the test has to be cleared to leave a pure
      // benchmark.
      e.test = nullptr;
      e.bench = measures;
    });
    add("panics", [](TestEntry& e) { e.expected_failure = {ExpectedFailureKind::any}; });
    add("panics_with", [](TestEntry& e) {
      e.expected_failure = {ExpectedFailureKind::with_message, "boom"};
    });
    // Both ignored and expected to fail, so this entry shows how the exclusion and the ignored
    // mode act together.
    add("ignored_panics", [](TestEntry& e) {
      e.ignore = true;
      e.expected_failure = {ExpectedFailureKind::any};
    });
    // 0xFF and 0xFE occur nowhere in valid UTF-8, so a selection that decoded names before
    // comparing them would show up here.
    add("bad\xFF\xFEname", [](TestEntry&) {});
    for (const TestEntry& entry : entries_) pointers_.push_back(&entry);
  }
  std::span<const TestEntry* const> get() const { return pointers_; }

 private:
  // Starts from a plain passing test and lets shape change what differs. The entry is stored after
  // shape has run, since push_back stores a copy.
  void add(const char* name, const std::function<void(TestEntry&)>& shape) {
    TestEntry entry;
    entry.name = name;
    entry.test = passes;
    shape(entry);
    entries_.push_back(entry);
  }
  std::vector<TestEntry> entries_;
  std::vector<const TestEntry*> pointers_;
};

// "name" for an entry whose ignore flag is clear, "name!" for one still ignored.
Names marked(const std::vector<TestEntry>& entries) {
  Names names;
  for (const TestEntry& entry : entries) {
    // The mark puts the name and the flag into one string, so a single vector comparison checks
    // the selection, its order and the flags.
    names.push_back(std::string(entry.name) + (entry.ignore ? "!" : ""));
  }
  return names;
}

struct MixedCase {
  const char* what;
  std::function<void(RunnerOptions&)> set;
  Names expected;
};

TEST(SelectTests, ExpectedFailuresIgnoredEntriesAndBytes) {
  using O = RunnerOptions;
  const std::vector<MixedCase> cases = {
      {"defaults keep ignore flags",
       [](O&) {},
       {"plain", "ignored!", "bench", "panics", "panics_with", "ignored_panics!",
        "bad\xFF\xFEname"}},
      {"include clears every ignore flag",
       [](O& o) { o.ignored_mode = RunIgnored::include; },
       {"plain", "ignored", "bench", "panics", "panics_with", "ignored_panics", "bad\xFF\xFEname"}},
      {"only keeps the ignored entries and clears their flags",
       [](O& o) { o.ignored_mode = RunIgnored::only; },
       {"ignored", "ignored_panics"}},
      {"exclude expected failures",
       [](O& o) { o.exclude_should_panic = true; },
       {"plain", "ignored!", "bench", "bad\xFF\xFEname"}},
      {"exclusion before the ignored mode",
       [](O& o) {
         // ignored_panics is ignored too, but it expects a failure and drops out; "ignored" stays,
         // with its flag cleared by the mode.
         o.exclude_should_panic = true;
         o.ignored_mode = RunIgnored::only;
       },
       {"ignored"}},
      {"skip before the ignored mode",
       [](O& o) {
         // The pattern is part of panics, panics_with and ignored_panics, which leaves "ignored"
         // as the one ignored entry.
         o.skip = {"panics"};
         o.ignored_mode = RunIgnored::only;
       },
       {"ignored"}},
      {"benchmarks are selected like tests", [](O& o) { o.filters = {"ben"}; }, {"bench"}},
      {"invalid bytes compared as bytes",
       [](O& o) { o.filters = {"\xFF\xFE"}; },
       {"bad\xFF\xFEname"}},
      {"invalid bytes, exact",
       [](O& o) {
         // The second filter is the name as a lossy decoder might write it, with U+FFFD for the
         // bad bytes. Only the first, equal byte for byte, may match.
         o.filters = {"bad\xFF\xFEname", "bad\xEF\xBF\xBDname"};
         o.filter_exact = true;
       },
       {"bad\xFF\xFEname"}},
      {"a replacement character does not match an invalid byte",
       [](O& o) { o.filters = {"\xEF\xBF\xBD"}; },
       {}},
  };
  MixedRegistry registry;
  for (const MixedCase& c : cases) {
    RunnerOptions options;
    c.set(options);
    EXPECT_EQ(marked(selected_as_run(options, registry.get())), c.expected) << c.what;
  }
}

TEST(SelectTests, CopiesKeepTheEntryFields) {
  MixedRegistry registry;
  RunnerOptions options;
  // This mode keeps all entries, so index i means the same entry on both sides, and it clears the
  // flags, so a selection that wrote to the registry would be caught by the last check.
  options.ignored_mode = RunIgnored::include;
  std::vector<TestEntry> selected = selected_as_run(options, registry.get());
  // ASSERT_EQ ends the test when the sizes differ, before the loop can index past the end of the
  // registry.
  ASSERT_EQ(selected.size(), registry.get().size());
  for (std::size_t i = 0; i < selected.size(); ++i) {
    const TestEntry& original = *registry.get()[i];
    EXPECT_EQ(selected[i].name, original.name);
    EXPECT_EQ(selected[i].ignore_message, original.ignore_message);
    EXPECT_EQ(selected[i].expected_failure.kind, original.expected_failure.kind);
    EXPECT_EQ(selected[i].test, original.test);
    EXPECT_EQ(selected[i].bench, original.bench);
  }
  // The registry itself is never changed.
  EXPECT_TRUE(registry.get()[1]->ignore);
}

}  // namespace
}  // namespace runner

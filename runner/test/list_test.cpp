// The --list mode: the console listing, its counts, and the log file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/list_tests.h"
#include "engine/runner_options.h"
#include "engine/select.h"
#include "programs/cli_names.h"
#include "runner/report.h"
#include "support/run_program.h"

namespace runner {
namespace {

// Gives an entry something to hold as its test. These cases only list entries, so the bodies have
// nothing to do.
std::optional<std::string> passes() {
  return std::nullopt;
}
void measures(Bencher&) {}

// Owns the entries and lends list_tests pointers to them, so a registry has to live as long as the
// span taken from it is in use.
class Registry {
 public:
  // The shape runs after the name and the test are set, so it can override them, as the benchmark
  // entry does when it clears its test. An empty function is the default and is skipped, since
  // calling one would throw.
  void add(const char* name, const std::function<void(TestEntry&)>& shape = {}) {
    TestEntry entry;
    entry.name = name;
    entry.test = passes;
    if (shape) shape(entry);
    entries_.push_back(entry);
  }
  // The pointers are rebuilt on each call because an added entry can move the whole vector and
  // leave old ones dangling. A span is therefore good only until the next add or get.
  std::span<const TestEntry* const> get() {
    pointers_.clear();
    for (const TestEntry& entry : entries_) pointers_.push_back(&entry);
    return pointers_;
  }

 private:
  std::vector<TestEntry> entries_;
  std::vector<const TestEntry*> pointers_;
};

// The fixture names of programs/cli_names.h, whose listing is expected/cli_list.txt.
Registry names_registry() {
  Registry registry;
  // Passing data() drops the length of the view, so each name has to end with a null character.
  for (std::string_view name : cli_names::NAMES) registry.add(name.data());
  return registry;
}

// One entry of each sort, added out of alphabetical order: delta comes after gamma, and the
// expected listings keep that order, so the listing must not sort.
Registry mixed_registry() {
  Registry registry;
  registry.add("alpha");
  registry.add("beta_bench", [](TestEntry& e) {
    e.test = nullptr;
    e.bench = measures;
  });
  registry.add("gamma_ignored", [](TestEntry& e) {
    e.ignore = true;
    e.ignore_message = "too slow";
  });
  registry.add("delta_panics",
               [](TestEntry& e) { e.expected_failure.kind = ExpectedFailureKind::any; });
  return registry;
}

// What list_tests prints on standard output.
std::string listed(Registry& registry, const std::function<void(RunnerOptions&)>& set) {
  // Each case starts from fresh options with only the list mode set, so no setting carries over
  // from the case before.
  RunnerOptions options;
  options.list = true;
  set(options);
  testing::internal::CaptureStdout();
  list_tests(options, registry.get());
  return testing::internal::GetCapturedStdout();
}

// Binary mode keeps the line ends as they were written. A file that cannot be opened reads as an
// empty string, so a test that expects an empty file has to check that it exists.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh directory under the system's temporary directory, removed with the fixture.
class ListLogFile : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    dir_ = std::filesystem::temp_directory_path() /
           ("runner_list_test_" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directory(dir_);
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed removal cannot break the
    // teardown.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path dir_;
};

struct ListCase {
  const char* what;
  std::function<void(RunnerOptions&)> set;
  std::string expected;
};

TEST(ListTests, FixtureNameListings) {
  using O = RunnerOptions;
  const std::string all = runner_test::expected_file("cli_list.txt");
  // Cuts at the empty line ahead of the counts. The added one keeps the line feed of the last
  // entry, which terse output has too.
  const std::string lines_only = all.substr(0, all.find("\n\n") + 1);
  const std::vector<ListCase> cases = {
      {"pretty", [](O&) {}, all},
      {"junit lists like pretty", [](O& o) { o.format = OutputFormat::junit; }, all},
      {"terse prints the lines only", [](O& o) { o.format = OutputFormat::terse; }, lines_only},
      {"nothing matches", [](O& o) { o.filters = {"no_such_test"}; }, "0 tests, 0 benchmarks\n"},
      {"nothing matches, terse",
       [](O& o) {
         o.filters = {"no_such_test"};
         o.format = OutputFormat::terse;
       },
       ""},
      {"one match",
       [](O& o) {
         o.filters = {"native_setup"};
         o.filter_exact = true;
       },
       "native_setup: test\n\n1 test, 0 benchmarks\n"},
      {"filters and skip patterns apply",
       [](O& o) {
         // Either filter is enough to select a name that contains it, and a skip pattern then
         // removes names from that selection. Three names remain here, and the count uses the
         // plural for three and for zero but not for one.
         o.filters = {"native_stop", "native_reply"};
         o.skip = {"resolution"};
       },
       "native_reply: test\nnative_stop_all: test\nnative_stop_nonexistent: test\n\n"
       "3 tests, 0 benchmarks\n"},
      {"only ignored: none", [](O& o) { o.ignored_mode = RunIgnored::only; },
       "0 tests, 0 benchmarks\n"},
      {"include ignored: all", [](O& o) { o.ignored_mode = RunIgnored::include; }, all},
  };
  // All cases share one registry, so listing must leave the entries as they were.
  Registry registry = names_registry();
  for (const ListCase& c : cases) EXPECT_EQ(listed(registry, c.set), c.expected) << c.what;
}

TEST(ListTests, BenchmarksAndIgnoredEntries) {
  using O = RunnerOptions;
  const std::vector<ListCase> cases = {
      // Ignored entries are listed like the others; a benchmark is listed as one.
      {"everything", [](O&) {},
       "alpha: test\nbeta_bench: benchmark\ngamma_ignored: test\ndelta_panics: test\n\n"
       "3 tests, 1 benchmark\n"},
      {"a benchmark alone", [](O& o) { o.filters = {"bench"}; },
       "beta_bench: benchmark\n\n0 tests, 1 benchmark\n"},
      {"a benchmark even with --bench",
       [](O& o) {
         o.filters = {"bench"};
         // These two options choose what would run, but the listing is the same as with the filter
         // alone.
         o.run_benchmarks = true;
         o.run_tests = false;
       },
       "beta_bench: benchmark\n\n0 tests, 1 benchmark\n"},
      {"expected failures excluded", [](O& o) { o.exclude_should_panic = true; },
       "alpha: test\nbeta_bench: benchmark\ngamma_ignored: test\n\n2 tests, 1 benchmark\n"},
      {"only ignored", [](O& o) { o.ignored_mode = RunIgnored::only; },
       "gamma_ignored: test\n\n1 test, 0 benchmarks\n"},
      {"terse", [](O& o) { o.format = OutputFormat::terse; },
       "alpha: test\nbeta_bench: benchmark\ngamma_ignored: test\ndelta_panics: test\n"},
  };
  Registry registry = mixed_registry();
  for (const ListCase& c : cases) EXPECT_EQ(listed(registry, c.set), c.expected) << c.what;
}

TEST_F(ListLogFile, WritesOneLinePerListedEntry) {
  std::filesystem::path log = dir_ / "list.log";
  {
    // Old content in the file proves that the log is emptied when it is opened and not appended
    // to.
    std::ofstream stale(log);
    stale << "left over from an earlier run\n";
  }
  Registry registry = mixed_registry();
  std::string out = listed(registry, [&](RunnerOptions& o) {
    o.logfile = log.string();
    o.skip = {"panics"};
  });
  // The console puts the name first and ends with the counts, while the log puts the kind first
  // and has no counts. The skipped delta_panics is missing from both.
  EXPECT_EQ(out,
            "alpha: test\nbeta_bench: benchmark\ngamma_ignored: test\n\n2 tests, 1 benchmark\n");
  EXPECT_EQ(read_file(log), "test alpha\nbenchmark beta_bench\ntest gamma_ignored\n");
}

TEST_F(ListLogFile, EmptySelectionLeavesAnEmptyLog) {
  std::filesystem::path log = dir_ / "empty.log";
  Registry registry = names_registry();
  listed(registry, [&](RunnerOptions& o) {
    o.logfile = log.string();
    o.filters = {"no_such_test"};
  });
  // Without this check a log that was never created would pass, because it also reads as empty.
  ASSERT_TRUE(std::filesystem::exists(log));
  EXPECT_EQ(read_file(log), "");
}

TEST_F(ListLogFile, UncreatableLogIsAnOutputErrorAndListsNothing) {
  Registry registry = names_registry();
  RunnerOptions options;
  options.list = true;
  // The parent directory does not exist and is not created on demand. Standard output stays empty,
  // so the log has to be opened before the first entry is printed.
  options.logfile = (dir_ / "missing" / "list.log").string();
  testing::internal::CaptureStdout();
  EXPECT_THROW(list_tests(options, registry.get()), OutputError);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace runner

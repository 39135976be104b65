// A test engine's protocol as the parser reads it, and the split of a run into shards.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/options.h"
#include "engine/runner_options.h"
#include "engine/select.h"
#include "support/entry_names.h"

namespace runner {
namespace {

using Env = std::map<std::string, std::string>;

// Parses with no arguments beyond the program name and with `env` in place of the process
// environment. The engine running this very test may set the same variables, and they must not
// leak into a case.
ParseResult parse_with(const Env& env) {
  return parse_options({"prog"}, [env](const char* name) -> std::optional<std::string> {
    auto found = env.find(name);
    // A missing name gives `nullopt`, while a name set to an empty string gives that empty string.
    // Treating the two alike is thus left to the parser, and the cases with empty values test it.
    if (found == env.end()) return std::nullopt;
    return found->second;
  });
}

// The protocol's fields, one per line, for readable comparisons.
std::string describe(const RunnerOptions& o) {
  // An absent optional prints as `-`, and each element of a list is followed by `;`, so an empty
  // list prints nothing and a path listed twice would be seen twice. Two junit files give
  // `junit=/x.xml;/j.xml;`.
  std::string text = "shard=";
  // The index counts from 0 and comes first: `2/3` is the last of three shards.
  text += o.shard ? std::to_string(o.shard->index) + "/" + std::to_string(o.shard->total) : "-";
  text += " status=" + o.shard_status_file.value_or("-") + " junit=";
  for (const std::string& path : o.junit_files) text += path + ";";
  text +=
      " json=" + o.json_file.value_or("-") + " premature=" + o.premature_exit_file.value_or("-");
  text += " filters=";
  for (const std::string& filter : o.filters) text += filter + ";";
  text += " engine_filter=" + o.engine_filter.value_or("-");
  text += " isolate=" + std::to_string(o.isolate) + " child=" + std::to_string(o.isolated_child) +
          " backtrace=" + std::to_string(o.backtrace);
  return text;
}

// `expected` is the text of `describe` where parsing should succeed and the error message where it
// should fail; `what` labels a failed check.
struct ProtocolCase {
  const char* what;
  Env env;
  std::string expected;
};

TEST(EngineProtocol, ReadsTheEnginesSettings) {
  // The middle of the description when nothing but the shard or the backtrace is set. Its order
  // and spacing must follow `describe`, since the rows below are built around it.
  const std::string none =
      " status=- junit= json=- premature=- filters= engine_filter=- isolate=0 child=0";
  // The rows also fix some finer rules: `XML_OUTPUT_FILE` comes before `TESTRUN_JUNIT_FILE` in the
  // list, and `TESTBRIDGE_TEST_ONLY` fills `engine_filter` and leaves `filters` empty. A child
  // gets `isolate=0` even with `TESTRUN_ISOLATE` set, but still honours the backtrace setting.
  const std::vector<ProtocolCase> cases = {
      {"nothing set", {}, "shard=-" + none + " backtrace=0"},
      {"the engine's shard pair",
       {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}},
       "shard=2/3" + none + " backtrace=0"},
      {"the copies alone",
       {{"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", "1"}},
       "shard=1/2" + none + " backtrace=0"},
      {"the engine's names win over the copies",
       {{"TEST_TOTAL_SHARDS", "4"},
        {"TEST_SHARD_INDEX", "0"},
        {"GTEST_TOTAL_SHARDS", "2"},
        {"GTEST_SHARD_INDEX", "1"}},
       "shard=0/4" + none + " backtrace=0"},
      {"files, filter and modes",
       {{"TEST_SHARD_STATUS_FILE", "/s"},
        {"XML_OUTPUT_FILE", "/x.xml"},
        {"TESTRUN_JUNIT_FILE", "/j.xml"},
        {"TESTRUN_JSON_FILE", "/j.json"},
        {"TEST_PREMATURE_EXIT_FILE", "/p"},
        {"TESTBRIDGE_TEST_ONLY", "adds"},
        {"TESTRUN_ISOLATE", "1"},
        {"TESTRUN_BACKTRACE", "1"}},
       "shard=- status=/s junit=/x.xml;/j.xml; json=/j.json premature=/p filters= "
       "engine_filter=adds isolate=1 "
       "child=0 backtrace=1"},
      {"one file named twice is written once",
       {{"XML_OUTPUT_FILE", "/x.xml"}, {"TESTRUN_JUNIT_FILE", "/x.xml"}},
       "shard=- status=- junit=/x.xml; json=- premature=- filters= engine_filter=- isolate=0 "
       "child=0 "
       "backtrace=0"},
      {"empty values count as absent",
       {{"XML_OUTPUT_FILE", ""},
        {"TESTBRIDGE_TEST_ONLY", ""},
        {"TEST_PREMATURE_EXIT_FILE", ""},
        {"TEST_TOTAL_SHARDS", ""},
        {"TEST_SHARD_INDEX", ""}},
       "shard=-" + none + " backtrace=0"},
      {"a child of the isolated mode reads none of them",
       {{"TESTRUN_ISOLATED_CHILD", "1"},
        {"TESTRUN_ISOLATE", "1"},
        {"TEST_TOTAL_SHARDS", "2"},
        {"TEST_SHARD_INDEX", "1"},
        {"XML_OUTPUT_FILE", "/x.xml"},
        {"TESTBRIDGE_TEST_ONLY", "adds"},
        {"TEST_PREMATURE_EXIT_FILE", "/p"},
        {"TESTRUN_BACKTRACE", "1"}},
       "shard=- status=- junit= json=- premature=- filters= engine_filter=- isolate=0 child=1 "
       "backtrace=1"},
  };
  for (const ProtocolCase& c : cases) {
    ParseResult result = parse_with(c.env);
    const auto* parsed = std::get_if<ParsedOptions>(&result);
    // A parse error leaves a null pointer here, so the test must stop before the options are read.
    ASSERT_NE(parsed, nullptr) << c.what;
    EXPECT_EQ(describe(parsed->options), c.expected) << c.what;
  }
}

TEST(EngineProtocol, MalformedShardsAreFatal) {
  // When several rules are broken, the message shows which is checked first: with total 0 and
  // index 0 the total is blamed, not the index. Valid indexes for a total of 2 are 0 and 1, so 2
  // is the first one refused. Where half of a pair is missing, the message names the variable of
  // the same family, `TEST_` or `GTEST_`.
  const std::vector<ProtocolCase> cases = {
      {"index without total",
       {{"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS must be set together with TEST_SHARD_INDEX"},
      {"total without index",
       {{"GTEST_TOTAL_SHARDS", "2"}},
       "GTEST_SHARD_INDEX must be set together with GTEST_TOTAL_SHARDS"},
      {"no shards at all",
       {{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS must not be 0"},
      {"index past the end",
       {{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "2"}},
       "TEST_SHARD_INDEX is 2, should be less than TEST_TOTAL_SHARDS (2)"},
      {"not a number",
       {{"TEST_TOTAL_SHARDS", "two"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS is `two`, should be a number (invalid digit found in string)"},
      {"a time-out that is not a number",
       {{"TEST_TIMEOUT", "5s"}},
       "TEST_TIMEOUT is `5s`, should be a whole number of seconds greater than 0"},
      {"no time at all",
       {{"TESTRUN_TIMEOUT", "0"}},
       "TESTRUN_TIMEOUT is `0`, should be a whole number of seconds greater than 0"},
      {"a time-out past any run",
       {{"TESTRUN_TIMEOUT", "99999999999"}},
       "TESTRUN_TIMEOUT is `99999999999`, too large: at most 1000000000 seconds"},
      {"the engine's malformed time-out is not hidden by ours",
       {{"TEST_TIMEOUT", "-1"}, {"TESTRUN_TIMEOUT", "5"}},
       "TEST_TIMEOUT is `-1`, should be a whole number of seconds greater than 0"},
  };
  for (const ProtocolCase& c : cases) {
    ParseResult result = parse_with(c.env);
    // The other alternative of the result: had the settings been accepted, this would be null and
    // the case would fail at the assertion.
    const auto* error = std::get_if<SettingError>(&result);
    ASSERT_NE(error, nullptr) << c.what;
    EXPECT_EQ(error->message, c.expected) << c.what;
  }
}

// An empty `seconds` means that no time limit is expected, and an empty `html_file` that no page
// is.
struct TimeoutCase {
  const char* what;
  Env env;
  std::optional<long long> seconds;
  std::optional<std::string> html_file;
};

TEST(EngineProtocol, ReadsTheRunsTimeLimitAndTheHtmlFile) {
  // A leading plus is accepted, so `+60` gives 60. An empty `TEST_TIMEOUT` lets `TESTRUN_TIMEOUT`
  // take over with 7, unlike the malformed one above, which is an error. The child's
  // `TEST_TIMEOUT` of `x` would be an error as well if it were read, so success proves that it is
  // skipped.
  const std::vector<TimeoutCase> cases = {
      {"nothing set", {}, std::nullopt, std::nullopt},
      {"the engine's time-out", {{"TEST_TIMEOUT", "300"}}, 300, std::nullopt},
      {"ours, for other engines", {{"TESTRUN_TIMEOUT", "+60"}}, 60, std::nullopt},
      {"the engine's wins", {{"TEST_TIMEOUT", "5"}, {"TESTRUN_TIMEOUT", "60"}}, 5, std::nullopt},
      {"empty counts as absent", {{"TEST_TIMEOUT", ""}, {"TESTRUN_TIMEOUT", "7"}}, 7, std::nullopt},
      {"the page", {{"TESTRUN_HTML_FILE", "/r.html"}}, std::nullopt, "/r.html"},
      {"a child of the isolated mode reads neither",
       {{"TESTRUN_ISOLATED_CHILD", "1"}, {"TEST_TIMEOUT", "x"}, {"TESTRUN_HTML_FILE", "/r.html"}},
       std::nullopt,
       std::nullopt},
  };
  for (const TimeoutCase& c : cases) {
    ParseResult result = parse_with(c.env);
    const auto* parsed = std::get_if<ParsedOptions>(&result);
    ASSERT_NE(parsed, nullptr) << c.what;
    const RunnerOptions& options = parsed->options;
    // Both sides must agree on whether there is a limit before either is dereferenced.
    ASSERT_EQ(options.engine_timeout.has_value(), c.seconds.has_value()) << c.what;
    if (c.seconds) {
      EXPECT_EQ(options.engine_timeout->count(), *c.seconds) << c.what;
    }
    // Two empty optionals compare equal, so this also covers the rows without a page.
    EXPECT_EQ(options.html_file, c.html_file) << c.what;
  }
}

using runner_test::NamedEntries;
using runner_test::names_of;

TEST(KeepShard, DealsEveryEntryToExactlyOneShardWhateverTheRegistryOrder) {
  // Seven names, one of which, `b`, is the beginning of another, `b::x`. The second list holds the
  // same names in another order.
  const std::vector<const char*> sorted = {"a", "b", "b::x", "c", "d", "e", "f"};
  const std::vector<const char*> shuffled = {"e", "b::x", "a", "f", "c", "b", "d"};
  const NamedEntries sorted_entries(sorted);
  const NamedEntries shuffled_entries(shuffled);
  // Eight shards are one more than there are names, so the last round also covers a shard that
  // stays empty.
  for (std::size_t total = 1; total <= 8; ++total) {
    // A multiset keeps duplicates, so an entry dealt to two shards would show in the final
    // comparison; a plain set would hide it.
    std::multiset<std::string> seen;
    for (std::size_t index = 0; index < total; ++index) {
      std::vector<std::string> from_sorted =
          names_of(keep_shard({index, total}, sorted_entries.selection()));
      std::vector<std::string> from_shuffled =
          names_of(keep_shard({index, total}, shuffled_entries.selection()));
      // The same tests whatever the order, and in the order they came.
      std::vector<std::string> sorted_copy = from_shuffled;
      std::sort(sorted_copy.begin(), sorted_copy.end());
      // The shard taken from the sorted list must come out sorted, so it is compared with a sorted
      // copy of the other one. This shows that a name's shard does not depend on where the
      // registry puts it.
      EXPECT_EQ(from_sorted, sorted_copy) << index << "/" << total;
      for (std::size_t i = 1; i < from_shuffled.size(); ++i) {
        // Finds where a name stands in the shuffled list. The comparison with a `std::string` goes
        // by content, not by pointer.
        auto position = [&](const std::string& name) {
          return std::find(shuffled.begin(), shuffled.end(), name) - shuffled.begin();
        };
        // Positions that rise strictly prove that the shard keeps the order in which the entries
        // came.
        EXPECT_LT(position(from_shuffled[i - 1]), position(from_shuffled[i]));
      }
      // Shards differ in size by one at most.
      EXPECT_LE(from_sorted.size(), (sorted.size() + total - 1) / total);
      EXPECT_GE(from_sorted.size(), sorted.size() / total);
      seen.insert(from_sorted.begin(), from_sorted.end());
    }
    // Together the shards of one total must give back the full list, with no name lost and none
    // dealt twice.
    EXPECT_EQ(seen, std::multiset<std::string>(sorted.begin(), sorted.end())) << total;
  }
}

}  // namespace
}  // namespace runner

// How a test's ending, its expected failure and its time make its outcome.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "engine/outcome.h"
#include "engine/runner_options.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {
namespace {

using std::chrono::milliseconds;

TestEntry entry_with(ExpectedFailureKind kind, const char* message = nullptr,
                     TestKind test_kind = TestKind::integration) {
  TestEntry e;
  e.name = "t";
  e.source_path = "src/t.cpp";
  e.start_line = 7;
  e.start_col = 4;
  e.expected_failure = {kind, message};
  e.test_kind = test_kind;
  return e;
}

// One row pairs an expectation and an ending with the outcome they must give. An empty `failure`
// is a test that ended without failing.
struct OutcomeCase {
  const char* label;
  ExpectedFailureKind kind;
  const char* expected;
  std::optional<FailurePayload> failure;
  OutcomeKind outcome;
  const char* message;
};

TEST(ClassifyOutcome, TableOfEndings) {
  const FailurePayload text{true, "the hello world message"};
  // Differs from `text` only in the last letter of "world": a search for "hello world" matches ten
  // characters and must still be refused.
  const FailurePayload differs{true, "the hello worle message"};
  const FailurePayload non_text{false, "int"};
  const OutcomeCase cases[] = {
      {"pass", ExpectedFailureKind::none, nullptr, std::nullopt, OutcomeKind::Ok, ""},
      {"fail", ExpectedFailureKind::none, nullptr, text, OutcomeKind::Failed, ""},
      {"expected any, failed", ExpectedFailureKind::any, nullptr, non_text, OutcomeKind::Ok, ""},
      {"expected any, passed", ExpectedFailureKind::any, nullptr, std::nullopt,
       OutcomeKind::FailedWithMessage, "test did not panic as expected at src/t.cpp:7:4"},
      {"substring in the middle", ExpectedFailureKind::with_message, "hello world", text,
       OutcomeKind::Ok, ""},
      {"one character differs", ExpectedFailureKind::with_message, "hello world", differs,
       OutcomeKind::FailedWithMessage,
       "panic did not contain expected string\n      panic message: \"the hello worle "
       "message\"\n expected substring: \"hello world\""},
      {"non-text payload", ExpectedFailureKind::with_message, "a\"b", non_text,
       OutcomeKind::FailedWithMessage,
       "expected panic with string value,\n found non-string value: `int`\n     expected "
       "substring: \"a\\\"b\""},
  };
  for (const OutcomeCase& c : cases) {
    // With neither time options nor a measured time, the ending and the expectation alone decide.
    // A null pointer tells classify_outcome that nothing failed.
    TestOutcome outcome =
        classify_outcome(entry_with(c.kind, c.expected), c.failure ? &*c.failure : nullptr,
                         std::nullopt, std::nullopt);
    // EXPECT rather than ASSERT lets the later rows run after a mismatch, and the label tells
    // which row it was.
    EXPECT_EQ(outcome.kind, c.outcome) << c.label;
    EXPECT_EQ(outcome.message, c.message) << c.label;
  }
}

TEST(ClassifyOutcome, NoLocationWithoutSourcePath) {
  TestEntry e = entry_with(ExpectedFailureKind::any);
  e.source_path = "";
  EXPECT_EQ(classify_outcome(e, nullptr, std::nullopt, std::nullopt).message,
            "test did not panic as expected");
}

TEST(ClassifyOutcome, CriticalTimeReachedAtEqualityUnderEnsureTime) {
  TimeOptions ensure;
  ensure.error_on_excess = true;
  TimeOptions report_only;
  TestEntry integration = entry_with(ExpectedFailureKind::none);
  TestEntry unknown = entry_with(ExpectedFailureKind::none, nullptr, TestKind::unknown);
  FailurePayload failure{true, "x"};
  // The limit itself counts as exceeded: 1000 ms is over, 999 ms is not.
  EXPECT_EQ(classify_outcome(integration, nullptr, ensure, milliseconds(1000)).kind,
            OutcomeKind::TimeLimitExceeded);
  EXPECT_EQ(classify_outcome(integration, nullptr, ensure, milliseconds(999)).kind,
            OutcomeKind::Ok);
  // Five times the limit still passes, because error_on_excess is not set in these options.
  EXPECT_EQ(classify_outcome(integration, nullptr, report_only, milliseconds(5000)).kind,
            OutcomeKind::Ok);
  // A failed test stays Failed however long it took; the excess does not replace its own failure.
  EXPECT_EQ(classify_outcome(integration, &failure, ensure, milliseconds(5000)).kind,
            OutcomeKind::Failed);
  // The unknown kind ignores configured thresholds: 120 s critical.
  EXPECT_EQ(classify_outcome(unknown, nullptr, ensure, std::chrono::seconds(119)).kind,
            OutcomeKind::Ok);
  EXPECT_EQ(classify_outcome(unknown, nullptr, ensure, std::chrono::seconds(120)).kind,
            OutcomeKind::TimeLimitExceeded);
}

}  // namespace
}  // namespace runner

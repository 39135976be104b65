// How a test's end becomes its outcome.
#include "engine/outcome.h"
#include "engine/runner_options.h"
#include "runner/report.h"
#include "util/text.h"

namespace runner {

namespace {

// Null is tested before the first character is read, and either case yields no location, so the
// message simply ends without one.
std::string entry_location(const TestEntry& entry) {
  if (entry.source_path == nullptr || *entry.source_path == '\0') return "";
  return " at " + source_position(entry.source_path, entry.start_line, entry.start_col);
}

TestOutcome with_message(std::string message) {
  return {OutcomeKind::FailedWithMessage, std::move(message), {}};
}

// The outcome of a test expected to fail with a given text in its failure.
std::optional<TestOutcome> judge_expected_message(const FailurePayload& failure,
                                                  const char* expected) {
  std::string want = expected != nullptr ? expected : "";
  // A non-text failure is turned away before the search, because its text is a type name that
  // could contain the wanted words by chance.
  if (!failure.is_text) {
    return with_message("expected panic with string value,\n found non-string value: `" +
                        failure.text + "`\n     expected substring: " + quoted(want));
  }
  // A case-sensitive substring is enough: "index 7 out of range" satisfies an expected "out of
  // range", and nullopt leaves the time check still to come.
  if (failure.text.find(want) != std::string::npos) return std::nullopt;
  return with_message("panic did not contain expected string\n      panic message: " +
                      quoted(failure.text) + "\n expected substring: " + quoted(want));
}

}  // namespace

// The two early returns settle every mismatch between expectation and failure, so past them an
// expected kind other than none implies a non-null failure, which the dereference below relies on.
TestOutcome classify_outcome(const TestEntry& entry, const FailurePayload* failure,
                             const std::optional<TimeOptions>& time_options,
                             std::optional<std::chrono::nanoseconds> exec_time) {
  ExpectedFailureKind expected = entry.expected_failure.kind;
  if (expected == ExpectedFailureKind::none && failure != nullptr) {
    return {OutcomeKind::Failed, {}, {}};
  }
  if (expected != ExpectedFailureKind::none && failure == nullptr) {
    return with_message("test did not panic as expected" + entry_location(entry));
  }
  if (expected == ExpectedFailureKind::with_message) {
    if (auto outcome = judge_expected_message(*failure, entry.expected_failure.message)) {
      return *outcome;
    }
  }
  // Checked last, so a slow test that also failed keeps its failure. The limit is inclusive: with
  // a critical threshold of 500 ms, exactly 500 ms exceeds it and 499 ms does not.
  if (time_options && time_options->error_on_excess && exec_time &&
      *exec_time >= time_options->threshold_for(entry.test_kind).critical) {
    return {OutcomeKind::TimeLimitExceeded, {}, {}};
  }
  return {OutcomeKind::Ok, {}, {}};
}

}  // namespace runner

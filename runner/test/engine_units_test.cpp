// In-process tests of the engine's pure parts (outcomes, shuffling, summaries, text) and of
// its thread plumbing (the result channel, OS threads, thread captures).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "engine/capture.h"
#include "engine/channel.h"
#include "engine/outcome.h"
#include "engine/runner_options.h"
#include "engine/shuffle.h"
#include "engine/test_context.h"
#include "platform/platform.h"
#include "runner/report.h"
#include "runner/runner.h"
#include "util/text.h"

namespace runner {
namespace {

using std::chrono::milliseconds;

// Builds an entry at the fixed place `src/t.cpp:7:4`, which the expected messages repeat. The kind
// defaults to `integration`, on which the time limit test relies.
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

// An empty `failure` means that the test function returned normally. `expected` is the substring
// to look for and is null where the kind needs none.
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
  // Differs from the wanted `hello world` only in its last letter, so a match on a mere beginning
  // would be caught.
  const FailurePayload differs{true, "the hello worle message"};
  // For a payload that is not text, the text field holds the name of its type.
  const FailurePayload non_text{false, "int"};
  // An ordinary failure carries no message of its own, while a broken expectation does. Both
  // strings are quoted in those messages, so the substring `a"b` appears with its quote escaped.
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
    // The failure is passed as a pointer, null when there was none. The time options and the
    // duration stay empty, so time cannot decide any of these outcomes.
    TestOutcome outcome =
        classify_outcome(entry_with(c.kind, c.expected), c.failure ? &*c.failure : nullptr,
                         std::nullopt, std::nullopt);
    EXPECT_EQ(outcome.kind, c.outcome) << c.label;
    EXPECT_EQ(outcome.message, c.message) << c.label;
  }
}

TEST(ClassifyOutcome, NoLocationWithoutSourcePath) {
  TestEntry e = entry_with(ExpectedFailureKind::any);
  // Line and column are still set, yet without a path the whole ` at …` part of the message is
  // dropped.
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
  // The limit counts as exceeded once it is reached: 1000 ms fails and 999 ms passes for an
  // integration test.
  EXPECT_EQ(classify_outcome(integration, nullptr, ensure, milliseconds(1000)).kind,
            OutcomeKind::TimeLimitExceeded);
  EXPECT_EQ(classify_outcome(integration, nullptr, ensure, milliseconds(999)).kind,
            OutcomeKind::Ok);
  // Without `error_on_excess` even five times the critical time leaves the outcome at `Ok`.
  EXPECT_EQ(classify_outcome(integration, nullptr, report_only, milliseconds(5000)).kind,
            OutcomeKind::Ok);
  // A real failure takes precedence over the time limit, so the cause is not hidden by a message
  // about time.
  EXPECT_EQ(classify_outcome(integration, &failure, ensure, milliseconds(5000)).kind,
            OutcomeKind::Failed);
  // The unknown kind ignores configured thresholds: 120 s critical.
  EXPECT_EQ(classify_outcome(unknown, nullptr, ensure, std::chrono::seconds(119)).kind,
            OutcomeKind::Ok);
  EXPECT_EQ(classify_outcome(unknown, nullptr, ensure, std::chrono::seconds(120)).kind,
            OutcomeKind::TimeLimitExceeded);
}

std::uint64_t hash_of(int c, int d, const std::vector<unsigned char>& bytes) {
  // The reference key 00 01 02 … 0f.
  return siphash(c, d, bytes.data(), bytes.size(), 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL);
}

TEST(SipHash, PublishedVectors) {
  // Fifteen bytes, 0 to 14, make one full eight-byte word and a rest of seven, so together with
  // the empty and the one-byte input the handling of the tail is covered.
  std::vector<unsigned char> fifteen(15);
  std::iota(fifteen.begin(), fifteen.end(), 0);
  EXPECT_EQ(hash_of(2, 4, {}), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(hash_of(2, 4, {0}), 0x74f839c593dc67fdULL);
  EXPECT_EQ(hash_of(2, 4, fifteen), 0xa129ca6149be45e5ULL);
  EXPECT_EQ(hash_of(1, 3, {}), 0xabac0158050fc4dcULL);
}

// Makes entries that carry only a name and leave the other fields at their defaults; the order is
// that of the list.
std::vector<TestEntry> named(const std::vector<const char*>& names) {
  std::vector<TestEntry> tests;
  for (const char* name : names) {
    TestEntry e;
    e.name = name;
    tests.push_back(e);
  }
  return tests;
}

// Copies the names into strings, so that comparing two results compares their text and order.
std::vector<std::string> names_of(const std::vector<TestEntry>& tests) {
  std::vector<std::string> names;
  for (const TestEntry& t : tests) names.emplace_back(t.name);
  return names;
}

TEST(Shuffle, SameSeedSameOrderAndAPermutation) {
  std::vector<const char*> names = {"native_deliver", "native_list_empty", "native_reply",
                                    "native_setup",   "native_stop_all",   "native_spool_fallback"};
  auto first = named(names);
  auto second = named(names);
  shuffle_tests(42, first);
  shuffle_tests(42, second);
  EXPECT_EQ(names_of(first), names_of(second));
  // Sorting removes the effect of the shuffle: equal sorted lists prove that no name was lost or
  // doubled.
  auto sorted = names_of(first);
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> expected(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
  auto other = named(names);
  shuffle_tests(43, other);
  // These two checks hold for this list and these seeds. Six names have only 720 orders, so other
  // names or seeds could give the same order by chance and fail without a fault in the shuffle.
  EXPECT_NE(names_of(first), names_of(named(names)));
  EXPECT_NE(names_of(first), names_of(other));
}

TEST(Shuffle, OrderDependsOnTheSelection) {
  // The names' hash seeds every step, so dropping one name changes the others' order.
  auto all = named({"a", "b", "c", "d", "e", "f", "g", "h"});
  auto fewer = named({"a", "b", "c", "d", "e", "f", "g"});
  shuffle_tests(7, all);
  shuffle_tests(7, fewer);
  auto all_names = names_of(all);
  // With `h` removed both lists hold the same seven names, so any difference left is one of order.
  all_names.erase(std::find(all_names.begin(), all_names.end(), "h"));
  EXPECT_NE(all_names, names_of(fewer));
}

TEST(BenchSummary, DigitGroupingAndAlignment) {
  struct Case {
    double median, min, max;
    std::uint64_t mb;
    const char* text;
  };
  // The value in brackets is max minus min: 1.0 - 0.25 gives 0.75. The median is padded to 14
  // characters, and a longer one is not cut. Grouping is decided before rounding, so 999.999
  // becomes `1000.00` without a comma. A throughput of 0 leaves out the MB/s part.
  const Case cases[] = {
      {0.5, 0.25, 1.0, 0, "          0.50 ns/iter (+/- 0.75)"},
      {999.999, 900, 1000, 0, "       1000.00 ns/iter (+/- 100.00)"},
      {1234.5, 1000, 3000, 0, "      1,234.50 ns/iter (+/- 2,000.00)"},
      {1000000, 0, 1000005.25, 12, "  1,000,000.00 ns/iter (+/- 1,000,005.25) = 12 MB/s"},
      {1002003004.5, 0, 7, 0, "1,002,003,004.50 ns/iter (+/- 7.00)"},
  };
  for (const Case& c : cases) {
    BenchSummary s{c.median, c.min, c.max, c.mb, 0};
    EXPECT_EQ(bench_summary_text(s), c.text);
  }
}

TEST(LossyUtf8, ReplacesEachMaximalIllFormedSubpart) {
  EXPECT_EQ(lossy_utf8("plain\n"), "plain\n");
  EXPECT_EQ(lossy_utf8("\xC3\xA9"), "\xC3\xA9");
  // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
  // `b` is one.
  EXPECT_EQ(lossy_utf8("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A truncated three-byte sequence is one maximal subpart: one replacement.
  EXPECT_EQ(lossy_utf8("\xE2\x82"
                       "x"),
            "\xEF\xBF\xBD"
            "x");
  // Surrogates and overlong forms are ill-formed from their first byte on.
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // An overlong form of `/`: neither byte can be part of a valid sequence, so each gets its own
  // replacement.
  EXPECT_EQ(lossy_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // These bytes would encode U+110000, one past the last code point; the next line checks
  // U+10FFFF, which is still valid.
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));
  EXPECT_TRUE(is_valid_utf8("\xF4\x8F\xBF\xBF"));
}

TEST(Quoted, EscapesQuotesBackslashesAndControls) {
  // Newline and tab have short escapes, while a control character without one is written in hex,
  // as `\x1b`.
  EXPECT_EQ(quoted("a\"b\\c\nd\te\x1b"), "\"a\\\"b\\\\c\\nd\\te\\x1b\"");
}

TEST(Channel, FirstInFirstOutAcrossDrainsAndBeyondItsReservedRoom) {
  // The 2 is room reserved in advance, not a limit on what may wait.
  Channel<int> channel(2);
  channel.send(1);
  channel.send(2);
  EXPECT_EQ(channel.receive(), 1);
  channel.send(3);  // sent while one still waits
  EXPECT_EQ(channel.receive(), 2);
  EXPECT_EQ(channel.receive(), 3);
  // Nothing receives while these five are sent from the same thread, so a `send` that waited for
  // free room would hang the test here.
  for (int i = 10; i < 15; ++i) channel.send(i);  // more than the room reserved
  for (int i = 10; i < 15; ++i) EXPECT_EQ(channel.receive(), i);
}

TEST(Channel, ReceiveUntilGivesNothingAfterTheDeadlineAndWhatWasSentBefore) {
  Channel<int> channel(1);
  auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
  EXPECT_EQ(channel.receive_until(soon), std::nullopt);
  std::thread sender([&] { channel.send(7); });
  // The value may be sent before or during the wait, and both must deliver it. The minute is only
  // an upper bound that keeps a slow machine from failing the test.
  EXPECT_EQ(channel.receive_until(std::chrono::steady_clock::now() + std::chrono::seconds(60)),
            std::optional<int>(7));
  // The sender uses the channel by reference, so it must have ended before the channel is
  // destroyed.
  sender.join();
}

struct CountingTask final : ThreadTask {
  // Atomic because several threads run the same task object at once.
  std::atomic<int> runs{0};
  void run() override { ++runs; }
};

TEST(OsThread, RunsTheTaskAndJoinWaitsForIt) {
  CountingTask task;
  // Starts as an error, so the check for `none` below proves that a successful start writes the
  // value.
  SpawnError error = SpawnError::other;
  std::string error_text;
  std::vector<OsThread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.push_back(start_os_thread(task, 64 * 1024, error, error_text));
    ASSERT_TRUE(threads.back()) << error_text;
    EXPECT_EQ(error, SpawnError::none);
  }
  for (OsThread& thread : threads) thread.join();
  // The exact count can be relied on only after the joins, which wait until each `run` has
  // returned.
  EXPECT_EQ(task.runs.load(), 3);
  // A joined handle is empty and tests as false, like one that was moved from.
  for (const OsThread& thread : threads) EXPECT_FALSE(thread);
  OsThread moved_from = start_os_thread(task, 0, error, error_text);  // 0: the system's least
  OsThread moved_to = std::move(moved_from);
  EXPECT_FALSE(moved_from);  // NOLINT(bugprone-use-after-move): moving leaves it empty
  ASSERT_TRUE(moved_to);
  moved_to.join();
  EXPECT_EQ(task.runs.load(), 4);
}

TEST(ThreadCapture, AdoptionOfATemporaryHandleKeepsTheCaptureAndRestoresThePrevious) {
  auto outer = std::make_shared<TestContext>(true);
  auto inner = std::make_shared<TestContext>(true);
  // Kept for comparing addresses after `inner` has been reset; it owns nothing.
  TestContext* inner_raw = inner.get();
  // A thread of its own starts with no context, and the context of the thread that runs the tests
  // is left untouched.
  std::thread([&] {
    EXPECT_EQ(thread_context(), nullptr);
    set_thread_context(outer.get());
    CaptureHandle outer_handle = current_capture();
    set_thread_context(inner.get());
    {
      CaptureAdoption adopt(current_capture());  // the handle is gone after this line
      // From here on the adoption alone keeps the context alive, which the append further down
      // depends on.
      inner.reset();                             // and so is every other owner
      EXPECT_EQ(thread_context(), inner_raw);
      {
        // Adoptions nest: this one switches to the outer context, and its end brings back the
        // inner one rather than clearing it.
        CaptureAdoption nested(outer_handle);
        EXPECT_EQ(thread_context(), outer.get());
      }
      EXPECT_EQ(thread_context(), inner_raw);
      // The length 11 is that of the text, without the terminating zero.
      thread_context()->append("still alive", 11);  // a use after free under the sanitizers if not
    }
    EXPECT_EQ(thread_context(), inner_raw);  // restored to what was set before the adoption
    // The thread's context is a plain pointer, so it is cleared before the thread ends.
    set_thread_context(nullptr);
  }).join();
}

// A helper thread's escaping value is the test's failure, kept as what it was: a value of a
// type other than text is named by its type, and only the first failure counts.
TEST(HelperThreads, WhatEscapesTheFunctionIsTheFailureOfTheTestJoined) {
  install_capture_streams();
  auto context = std::make_shared<TestContext>(true);
  // This thread plays the test. `in_this_capture` is called on it while its context is set, and
  // the function it returns then runs on a helper thread.
  std::thread([&] {
    set_thread_context(context.get());
    // Joining before the next helper starts settles which failure comes first.
    std::thread(in_this_capture([] { throw 42; })).join();
    std::thread(in_this_capture([] { fail("a later failure"); })).join();
    set_thread_context(nullptr);
  }).join();
  std::optional<FailurePayload> failure = context->failure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->is_text);
  // The later failure was text, so finding `int` here proves that it did not replace the first.
  EXPECT_EQ(failure->text, "int");
  std::string output = context->take();
  // The output, unlike the stored failure, holds the reports of both helpers.
  EXPECT_NE(output.find("panicked at "), std::string::npos) << output;
  EXPECT_NE(output.find("\na value of type `int` was thrown\n"), std::string::npos) << output;
  EXPECT_NE(output.find("\na later failure\n"), std::string::npos) << output;
}

// Outside any test, fail() reports and throws as ever.
TEST(Fail, OutsideATestReportsAndThrowsATestFailureThatIsNoStdException) {
  testing::internal::CaptureStderr();
  try {
    // If a `TestFailure` were a `std::exception`, this inner block would catch it and flag the
    // error; otherwise it passes through to the outer handler.
    try {
      fail("outside");
    } catch (const std::exception&) {
      ADD_FAILURE() << "a TestFailure is a std::exception";
    }
  } catch (const TestFailure& failure) {
    EXPECT_STREQ(failure.what(), "outside");
  }
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("panicked at "), std::string::npos) << report;
  // The line breaks on both sides show that the message stands on a line of its own.
  EXPECT_NE(report.find("\noutside\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace runner

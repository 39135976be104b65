// The tests running in this process, so that a failure raised on a thread that no test owns
// (one the test started without in_this_capture) is never lost: it is the test's when it is
// the only one running, else it fails the run.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/test_context.h"

namespace runner {

// Marks a test as running for as long as it lives, on the thread that runs the test. Links
// itself into a list in place: no allocation.
class RunningTest {
 public:
  explicit RunningTest(TestContext& context);
  ~RunningTest();
  RunningTest(const RunningTest&) = delete;
  RunningTest& operator=(const RunningTest&) = delete;

  // The reason given by runner::skip on a thread that joined the test (in_this_capture), if
  // one did.
  std::optional<std::string> helper_skip() const;

 private:
  friend struct RunningList;
  TestContext& context_;
  std::optional<std::string> helper_skip_;  // under the list's mutex
  RunningTest* previous_ = nullptr;
  RunningTest* next_ = nullptr;
};

// Keeps `reason` as the skip of the running test whose context is `context`; the first one
// stands. Nothing happens when that test has ended.
void record_helper_skip(const TestContext& context, std::string reason);

// While alive, failures raised on threads that no test owns are kept for the run (the outer
// run's scope stays in force when runs nest).
class UnownedFailureWatch {
 public:
  UnownedFailureWatch();
  ~UnownedFailureWatch();
  UnownedFailureWatch(const UnownedFailureWatch&) = delete;
  UnownedFailureWatch& operator=(const UnownedFailureWatch&) = delete;

  // Whether no failure was raised on a thread that no test owned; else says so on standard
  // error, once per failure, naming where each was raised.
  bool report();

 private:
  bool outer_;
};

// For fail(), add_failure() and a helper thread's escaped exception on a thread without a test
// context: prints the failure report ("POSITION: MESSAGE") and records `failure` as the test's
// when exactly one test is running (the report then goes into its capture), else keeps it for
// the run while a watch is alive.
void unowned_failure(std::string_view position, std::string_view message, FailurePayload failure);

}  // namespace runner

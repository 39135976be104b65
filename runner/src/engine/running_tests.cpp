/*
 * Finds a home for a failure raised on a thread that carries no test context. Each RunningTest
 * sits in one process-wide linked list for its lifetime, and unowned_failure asks that list
 * whether exactly one test is running. If so, the failure goes to that test's context; otherwise
 * it is printed and, while a watch lives, queued as text for the outermost watch's report(). The
 * list and the queue have separate mutexes, and no function here holds both at once.
 */
#include "engine/running_tests.h"

#include <mutex>
#include <utility>
#include <vector>

#include "engine/capture.h"
#include "engine/failure_report.h"
#include "util/stdout_writer.h"

namespace runner {

// The running tests, oldest first. Never destroyed: a thread no test owns may fail while the
// process exits.
struct RunningList {
  static std::mutex& mutex() {
    static auto* lock = new std::mutex();
    return *lock;
  }
  static RunningTest*& first() {
    static RunningTest* test = nullptr;
    return test;
  }
  static RunningTest*& last() {
    static RunningTest* test = nullptr;
    return test;
  }
  static std::size_t& count() {
    static std::size_t running = 0;
    return running;
  }

  // Appends at the tail. The conditional yields the slot to fill: the old tail's next_, or first()
  // when the list is empty.
  static void link(RunningTest& test) {
    std::lock_guard<std::mutex> lock(mutex());
    test.previous_ = last();
    (last() != nullptr ? last()->next_ : first()) = &test;
    last() = &test;
    ++count();
  }
  // Mirrors link(): each neighbour's pointer skips the node, and first() or last() moves when the
  // node was at that end.
  static void unlink(RunningTest& test) {
    std::lock_guard<std::mutex> lock(mutex());
    (test.previous_ != nullptr ? test.previous_->next_ : first()) = test.next_;
    (test.next_ != nullptr ? test.next_->previous_ : last()) = test.previous_;
    --count();
  }
  // The context of the only test running, kept alive for the caller; nullptr when none or
  // several are running (`running` says how many).
  static std::shared_ptr<TestContext> sole_context(std::size_t& running) {
    std::lock_guard<std::mutex> lock(mutex());
    running = count();
    if (running != 1) return nullptr;
    // Taking shared ownership under the lock matters: the RunningTest destructor needs the same
    // mutex, so the node cannot leave the list meanwhile. The context must already be owned by a
    // shared_ptr, or this throws.
    return first()->context_.shared_from_this();
  }
  static void skip(const TestContext& context, std::string reason) {
    std::lock_guard<std::mutex> lock(mutex());
    for (RunningTest* test = first(); test != nullptr; test = test->next_) {
      // Contexts are matched by address, not by content.
      if (&test->context_ != &context) continue;
      if (!test->helper_skip_) test->helper_skip_ = std::move(reason);
      return;
    }
  }
  static std::optional<std::string> skip_of(const RunningTest& test) {
    std::lock_guard<std::mutex> lock(mutex());
    // Returns a copy, because a helper thread may set the field once the lock is released.
    return test.helper_skip_;
  }
};

namespace {

// The failures no test took, for the run to report; and how many watches are alive.
struct Unowned {
  std::mutex mutex;
  std::size_t watches = 0;
  std::vector<std::string> failures;  // each as the run's end tells it
};

Unowned& unowned() {
  static auto* state = new Unowned();
  return *state;
}

}  // namespace

RunningTest::RunningTest(TestContext& context) : context_(context) {
  RunningList::link(*this);
}

RunningTest::~RunningTest() {
  RunningList::unlink(*this);
}

std::optional<std::string> RunningTest::helper_skip() const {
  return RunningList::skip_of(*this);
}

void record_helper_skip(const TestContext& context, std::string reason) {
  RunningList::skip(context, std::move(reason));
}

UnownedFailureWatch::UnownedFailureWatch() {
  std::lock_guard<std::mutex> lock(unowned().mutex);
  // The first watch sees 0 and becomes the outer one; a nested watch sees 1 or more and leaves the
  // failures already kept alone.
  outer_ = unowned().watches++ == 0;
  if (outer_) unowned().failures.clear();
}

UnownedFailureWatch::~UnownedFailureWatch() {
  std::lock_guard<std::mutex> lock(unowned().mutex);
  --unowned().watches;
}

bool UnownedFailureWatch::report() {
  std::vector<std::string> failures;
  {
    std::lock_guard<std::mutex> lock(unowned().mutex);
    if (!outer_) return true;
    // Emptying the list here means a second call reports only failures that arrived since; the
    // writing then happens without the lock.
    failures = std::exchange(unowned().failures, {});
  }
  if (failures.empty()) return true;
  std::string text;
  for (const std::string& failure : failures) text += failure;
  stderr_write(text +
               "note: a thread that a test starts is the test's when its function is wrapped in "
               "runner::in_this_capture\n");
  return false;
}

void unowned_failure(std::string_view position, std::string_view message, FailurePayload failure) {
  std::size_t running = 0;
  if (std::shared_ptr<TestContext> sole = RunningList::sole_context(running)) {
    // Reported into the test's capture, as its own threads' failures are.
    set_thread_context(sole.get());
    print_failure_report(position, message);
    sole->record_failure(std::move(failure));
    set_thread_context(nullptr);
    return;
  }
  print_failure_report(position, message);
  std::lock_guard<std::mutex> lock(unowned().mutex);
  // Without a watch, the report printed above is the only trace of the failure.
  if (unowned().watches == 0) return;
  std::string tests = running == 0 ? "no test was" : std::to_string(running) + " tests were";
  unowned().failures.push_back("\nerror: the run fails: a failure at " + std::string(position) +
                               " was raised on a thread that no test owns, while " + tests +
                               " running:\n" + std::string(message) + "\n");
}

}  // namespace runner

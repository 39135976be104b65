// The test runner: a registry of TestEntry records goes in, a process exit status comes out.
// Every test runs on one of the run's worker threads, named after the test while it runs, with
// what it writes to std::cout, std::cerr and std::clog captured into a buffer of its own.
#pragma once

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/check.h"
#include "runner/source_location.h"
#include "runner/test_entry.h"

namespace runner {

// The whole runner; returns the process exit status (0 or 101). main() returns it. `args` are
// the command-line words as UTF-8, the program first (see utf8_arguments).
int runner_main(const std::vector<std::string>& args, std::span<const TestEntry* const> registry);

// Every test registered by the macros of runner/test.h and by register_test, sorted by name
// (byte order); tests with one name are all there.
std::vector<const TestEntry*> registered_tests();

// Declares this program an unstable build of the runner, so that the unstable options
// (--format json|junit, --shuffle, --shuffle-seed, --report-time, ...) and the shuffle settings
// work without TESTRUN_UNSTABLE and -Z unstable-options. Call it before runner_main or
// run_registered; a program whose command line others rely on keeps the gate closed.
void allow_unstable_options();

// main()'s command-line words as UTF-8, the program first: argv unchanged on POSIX; on Windows
// read again from the UTF-16 command line, since argv holds them in the ANSI code page.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// runner::fail, add_failure and skip, which the checks use too, are declared in runner/check.h.

// The exception skip() throws, which the runner catches. Not a std::exception either.
class TestSkipped {
 public:
  explicit TestSkipped(std::string reason);
  const std::string& reason() const noexcept { return *reason_; }

 private:
  std::shared_ptr<const std::string> reason_;
};

// The exception fail() throws. Not a std::exception, so that code under test which catches
// those does not take a failure for one of its own errors.
class TestFailure {
 public:
  explicit TestFailure(std::string message);
  // The failure message.
  const char* what() const noexcept { return message_->c_str(); }
  const std::string& message() const noexcept { return *message_; }

 private:
  // Shared, so that copying the exception object cannot throw.
  std::shared_ptr<const std::string> message_;
};

// One running test's state (its output capture and its failure), shared by the threads that
// work for the test.
class TestContext;

// A handle on the calling thread's output capture and test, so that threads a test starts can
// write into the same buffer and fail the same test: take it on the test's thread, adopt it
// on the new one.
class CaptureHandle {
 public:
  CaptureHandle() = default;

 private:
  friend CaptureHandle current_capture();
  friend class CaptureAdoption;
  explicit CaptureHandle(std::shared_ptr<TestContext> context) : context_(std::move(context)) {}
  std::shared_ptr<TestContext> context_;
};
// The calling thread's capture and test (an empty handle when it has none).
CaptureHandle current_capture();
// Makes `handle` the calling thread's capture and test for as long as the returned guard lives.
class CaptureAdoption {
 public:
  explicit CaptureAdoption(const CaptureHandle& handle);
  ~CaptureAdoption();
  CaptureAdoption(const CaptureAdoption&) = delete;
  CaptureAdoption& operator=(const CaptureAdoption&) = delete;

 private:
  std::shared_ptr<TestContext> previous_;
};

namespace detail {
// For in_this_capture, in a catch block: a TestFailure was reported and recorded by fail();
// anything else is reported at `where` and recorded as the failure of the thread's test.
void helper_thread_threw(SourceLocation where);
}  // namespace detail

// Wraps `fn` for a thread that the calling test starts (std::thread(in_this_capture(fn),
// args...)): the thread joins the test's output capture and test while it runs fn(args...).
// A failure in it fails the test; runner::skip in it skips the test as the test ends, unless the
// test failed; another exception escaping fn fails the test, reported at the call of
// in_this_capture. None leaves the thread, so none ends the process.
template <class F>
auto in_this_capture(F fn, SourceLocation where = SourceLocation::current()) {
  return [handle = current_capture(), fn = std::move(fn), where](auto&&... args) mutable {
    CaptureAdoption adoption(handle);
    try {
      static_cast<void>(fn(std::forward<decltype(args)>(args)...));
    } catch (...) {
      detail::helper_thread_threw(where);
    }
  };
}

}  // namespace runner

// The test runner: a registry of TestEntry records goes in, a process exit status comes out.
// Every test runs on a thread of its own, named after the test, with what it writes to
// std::cout, std::cerr and std::clog captured into a buffer of its own.
#pragma once

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runner/source_location.h"
#include "runner/test_entry.h"

namespace runner {

// The whole runner; returns the process exit status (0 or 101). main() returns it. `args` are
// the command-line words as UTF-8, the program first (see utf8_arguments).
int runner_main(const std::vector<std::string>& args, std::span<const TestEntry* const> registry);

// main()'s command-line words as UTF-8, the program first: argv unchanged on POSIX; on Windows
// read again from the UTF-16 command line, since argv holds them in the ANSI code page.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Raises a test failure: prints the failure report on this thread's standard error, then throws.
[[noreturn]] void fail(std::string_view message, SourceLocation where = SourceLocation::current());

// The exception fail() throws; its what() is the failure message.
class TestFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One test's output capture, shared by the threads that write into it.
class CaptureSink;

// A handle on the calling thread's output capture, so that threads a test starts can write
// into the same buffer: take it on the test's thread, adopt it on the new one.
class CaptureHandle {
 public:
  CaptureHandle() = default;

 private:
  friend CaptureHandle current_capture();
  friend class CaptureAdoption;
  explicit CaptureHandle(std::shared_ptr<CaptureSink> sink) : sink_(std::move(sink)) {}
  std::shared_ptr<CaptureSink> sink_;
};
// The calling thread's capture (an empty handle when it has none).
CaptureHandle current_capture();
// Makes `handle` the calling thread's capture for as long as the returned guard lives.
class CaptureAdoption {
 public:
  explicit CaptureAdoption(const CaptureHandle& handle);
  ~CaptureAdoption();
  CaptureAdoption(const CaptureAdoption&) = delete;
  CaptureAdoption& operator=(const CaptureAdoption&) = delete;

 private:
  std::shared_ptr<CaptureSink> previous_;
};

}  // namespace runner

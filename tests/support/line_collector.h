// Reading a background tool's standard output while it runs: a thread copies it line by line
// into text the test reads copies of, and stops at the first line that is not UTF-8.
#pragma once

#include <runner/source_location.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <subprocess/subprocess.h>

namespace native_corvel {

// Text that a collector thread appends whole lines to while the test reads copies of it.
class SharedText {
 public:
  void append_line(std::string_view line);
  std::string snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// A thread that copies a background tool's standard output, line by line (without the line
// end, "\n" or "\r\n"), into shared text, up to the pipe's end or the first line that is not
// valid UTF-8. Released without a join, the thread is left to end by itself when the pipe
// closes.
class LineCollector {
 public:
  // Starts the thread; a failure to start it fails the test.
  static LineCollector start(subprocess::Pipe pipe, std::shared_ptr<SharedText> text,
                             runner::SourceLocation where = runner::SourceLocation::current());
  LineCollector(LineCollector&&) = default;
  LineCollector& operator=(LineCollector&&) = delete;
  ~LineCollector();

  void join();

 private:
  explicit LineCollector(std::thread thread) : thread_(std::move(thread)) {}
  std::thread thread_;
};

}  // namespace native_corvel

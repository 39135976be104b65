// The JUnit XML report: the declaration when the run starts, the rest of the document, on the
// same line, when it ends. A listing never uses this report; it writes nothing for one, nor for
// a slow test. Meanwhile a file holds snapshots: the document as it would stand were the run to
// end there, the tests still running as errors (their time not known yet: zero).
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "report/junit_document.h"
#include "report/kept_bytes.h"
#include "report/quiet_report.h"
#include "report/report_stream.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

class JunitReport : public QuietReport {
 public:
  // `show_output`: passing tests carry their captured output too. `show_times`: on standard
  // output, the tests' times are written (the run's time options are on); a report file has
  // every time, and the rest of a file's detail (see ReportDetail).
  JunitReport(std::unique_ptr<ReportStream> stream, bool show_output, bool show_times = false)
      : stream_(std::move(stream)),
        show_output_(show_output),
        detail_(report_detail(*stream_, show_times)) {}
  // The stream goes first: its snapshot thread reads this report's state.
  ~JunitReport() override { stream_.reset(); }
  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
  void test_start(const TestEntry& entry) override;
  // Keeps the result for the document; writes nothing.
  void result(const CompletedTest& test) override;
  bool run_finish(const RunState& state) override;

 private:
  // The body of a snapshot to `sink`, from the stream's thread.
  void write_snapshot_body(const TextSink& sink);

  using Clock = std::chrono::steady_clock;

  std::unique_ptr<ReportStream> stream_;
  bool show_output_;
  ReportDetail detail_;
  // Shared with the stream's snapshot thread.
  std::mutex mutex_;
  std::size_t total_ = 0;
  Clock::time_point run_start_{};
  // The test cases of the finished tests, in the order they finished, and their counts.
  KeptBytes cases_;
  RunState counted_;
  std::size_t errors_ = 0;
  // The tests started and not finished, with the time each started: a file gives a test that
  // ends without a time of its own (ended with the run) the time since.
  std::vector<std::pair<TestEntry, Clock::time_point>> running_;
};

// What a snapshot says of a test still running, which is what the report says if the process
// ends there.
inline constexpr const char* RUNNING_AT_SNAPSHOT = "the run ended while this test was running";

}  // namespace runner

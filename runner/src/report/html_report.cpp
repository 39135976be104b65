#include "report/html_report.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/html_page.h"
#include "report/quiet_report.h"
#include "report/text_pieces.h"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

// Keeps what the page shows as the events arrive; the page is made whole for each snapshot and
// at the end. The report never sees the test threads: a test takes the lowest-numbered slot
// free when it starts, which is the thread slot the runner starts it in.
class HtmlReport : public QuietReport {
 public:
  HtmlReport(std::unique_ptr<ReportStream> stream, std::size_t thread_count)
      : stream_(std::move(stream)), lane_busy_(std::max<std::size_t>(thread_count, 1), false) {
    run_.lanes = lane_busy_.size();
  }
  // The stream goes first: its snapshot thread reads this report's state.
  ~HtmlReport() override { stream_.reset(); }

  void run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      start_ = Clock::now();
      run_.started_at = std::chrono::system_clock::now();
      run_.total = count;
      run_.shuffle_seed = shuffle_seed;
    }
    stream_->complete_with_writer([this](const TextSink& sink) { write_snapshot(sink); });
    stream_->changed(false);
  }

  void test_start(const TestEntry& entry) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      PageTest test;
      test.name = entry.name;
      test.start = test.end = since_start();
      test.lane = take_lane();
      running_.push_back(run_.tests.size());
      run_.tests.push_back(std::move(test));
    }
    stream_->changed(false);
  }

  void slow_test(const TestEntry& entry) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = find_running(entry);
    if (found != running_.end()) run_.tests[*found].slow = true;
  }

  void result(const CompletedTest& done) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::chrono::nanoseconds now = since_start();
      auto found = find_running(done.entry);
      std::size_t index;
      if (found != running_.end()) {
        index = *found;
        running_.erase(found);
        lane_busy_[run_.tests[index].lane] = false;
      } else {
        // A result without a start: it takes no time on the timeline.
        PageTest test;
        test.name = done.entry.name;
        test.start = now;
        test.lane = take_lane();
        lane_busy_[test.lane] = false;
        index = run_.tests.size();
        run_.tests.push_back(std::move(test));
      }
      PageTest& test = run_.tests[index];
      // The measured time, where there is one, from the start as the main thread saw it: the
      // test's thread started after that and its result came in after its end, so the bar stays
      // inside the span during which the lane was taken. An ignored test never ran: the time
      // its result waited for the main thread is not its own.
      std::optional<std::chrono::nanoseconds> took = done.exec_time;
      if (!took && done.outcome.kind == OutcomeKind::Ignored) took = std::chrono::nanoseconds(0);
      test.end = took ? std::min(now, test.start + *took) : now;
      test.duration = took.value_or(now - test.start);
      test.outcome = done.outcome.kind;
      test.message = done.outcome.message;
      if (is_failure(done.outcome.kind))
        test.captured = CapturedOutput(std::string_view(done.captured));
      count(done.outcome.kind);
    }
    stream_->changed(is_failure(done.outcome.kind));
  }

  bool run_finish(const RunState& state) override {
    PageRun page;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::chrono::nanoseconds now = since_start();
      end_running_tests_at(now);
      run_.finished = true;
      run_.total = state.total;
      run_.passed = state.passed;
      run_.failed = state.failed;
      run_.ignored = state.ignored;
      run_.measured = state.measured;
      run_.filtered_out = state.filtered_out;
      run_.elapsed = state.exec_time.value_or(now);
      run_.not_run.clear();
      for (const TestEntry& entry : state.not_run) run_.not_run.emplace_back(entry.name);
      page = run_;
    }
    PieceWriter pieces([this](std::string_view bytes) { stream_->write(bytes); });
    write_html_page(page, pieces.as_sink());
    pieces.flush();
    stream_->finish();
    return state.failed == 0;
  }

 private:
  // The page as it would stand were the run to end now, from the stream's thread; written
  // from a copy (the outputs are shared, not copied), so that the tests' results need not wait.
  void write_snapshot(const TextSink& sink) {
    PageRun page;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::chrono::nanoseconds now = since_start();
      end_running_tests_at(now);
      run_.elapsed = now;
      page = run_;
    }
    write_html_page(page, sink);
  }

  // The tests still running, as they stand at `now`: their bars reach it. The caller holds the
  // lock.
  void end_running_tests_at(std::chrono::nanoseconds now) {
    for (std::size_t index : running_) {
      run_.tests[index].end = now;
      run_.tests[index].duration = now - run_.tests[index].start;
    }
  }

  std::chrono::nanoseconds since_start() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_);
  }

  // The lowest free lane, now taken. Were more tests to run at once than the run has threads,
  // the next one gets a lane of its own rather than overlapping another's.
  std::size_t take_lane() {
    auto free = std::find(lane_busy_.begin(), lane_busy_.end(), false);
    std::size_t lane = static_cast<std::size_t>(free - lane_busy_.begin());
    if (free == lane_busy_.end()) {
      lane_busy_.push_back(true);
      run_.lanes = lane_busy_.size();
    } else {
      *free = true;
    }
    return lane;
  }

  std::vector<std::size_t>::iterator find_running(const TestEntry& entry) {
    return std::find_if(running_.begin(), running_.end(),
                        [&](std::size_t index) { return run_.tests[index].name == entry.name; });
  }

  void count(OutcomeKind kind) {
    if (is_failure(kind)) {
      ++run_.failed;
    } else if (kind == OutcomeKind::Ok) {
      ++run_.passed;
    } else if (kind == OutcomeKind::Ignored) {
      ++run_.ignored;
    } else {
      ++run_.measured;
    }
  }

  std::unique_ptr<ReportStream> stream_;
  // Shared with the stream's snapshot thread.
  std::mutex mutex_;
  Clock::time_point start_ = Clock::now();
  PageRun run_;
  std::vector<bool> lane_busy_;
  // Indices into run_.tests of the tests started and not ended, in the order they started.
  std::vector<std::size_t> running_;
};

}  // namespace

std::unique_ptr<Report> make_html_report(std::unique_ptr<ReportStream> stream,
                                         std::size_t thread_count) {
  return std::make_unique<HtmlReport>(std::move(stream), thread_count);
}

}  // namespace runner

// A report written to a file: complete at the end of the run, and kept in place as a
// well-formed snapshot while the run goes on, so that a process ended without warning (killed,
// or terminated on Windows, where nothing can catch it) still leaves a readable report.
//
// A snapshot rewrites the whole document, so its cost grows with the report: snapshots are
// paced by their own cost (the next no sooner than SNAPSHOT_PACE times the last one's duration
// after it), which keeps the time they take a bounded share of the run however many tests fail.
// What the report has written so far is kept in a KeptBytes, so its memory stays bounded too.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/output_file.h"
#include "report/kept_bytes.h"
#include "report/report_stream.h"

namespace runner {

class ReportFile : public ReportStream {
 public:
  // A snapshot follows a change at most this often...
  static constexpr std::chrono::milliseconds SNAPSHOT_INTERVAL{1000};
  // ...and a failure at once, unless the last snapshot is younger than this...
  static constexpr std::chrono::milliseconds FAILURE_SNAPSHOT_INTERVAL{100};
  // ...or than this many times the time the last snapshot took.
  static constexpr int SNAPSHOT_PACE = 4;

  // When the next snapshot may be written, after one that ended at `last_end` and took
  // `last_took`, for a change that is a failure (`urgent`) or not.
  static std::chrono::steady_clock::time_point next_snapshot(
      std::chrono::steady_clock::time_point last_end, std::chrono::steady_clock::duration last_took,
      bool urgent);

  // Opens the file now, before any test runs, so that a path that cannot take the report stops
  // the run before it starts; throws OutputError naming the path and the reason.
  explicit ReportFile(std::string path);
  ~ReportFile() override;
  void write(std::string_view bytes) override;
  void finish() override;
  void changed(bool failure) override;
  void complete_with(std::function<std::string()> ending) override;
  void complete_with_writer(std::function<void(const TextSink&)> ending) override;
  bool is_file() const override { return true; }

 private:
  using Clock = std::chrono::steady_clock;
  void keep_snapshots();
  // Writes what was written up to `written`, then `ending`'s bytes, to the file; returns
  // whether the snapshot now stands at the path.
  bool write_snapshot(std::uint64_t written, const std::function<void(const TextSink&)>& ending);
  // Writes the content up to `written`, and `ending` if any, into file_; returns the failure.
  std::string write_document(std::uint64_t written,
                             const std::function<void(const TextSink&)>& ending);
  void stop_snapshots();

  std::string path_;
  // The file the next document goes to: opened at the start and again after each snapshot.
  std::optional<OutputFile> file_;
  bool finished_ = false;
  // What the report wrote so far; locked on its own.
  KeptBytes content_;

  // Shared with the snapshot thread.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void(const TextSink&)> ending_;
  bool dirty_ = false, urgent_ = false, stopping_ = false;
  Clock::time_point last_snapshot_{};
  Clock::duration last_took_{};
  std::thread snapshots_;
};

}  // namespace runner

// A report written to a file: complete at the end of the run, and kept in place as a
// well-formed snapshot while the run goes on, so that a process ended without warning (killed,
// or terminated on Windows, where nothing can catch it) still leaves a readable report.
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
#include "report/report_stream.h"

namespace runner {

class ReportFile : public ReportStream {
 public:
  // A snapshot follows a change at most this often...
  static constexpr std::chrono::milliseconds SNAPSHOT_INTERVAL{1000};
  // ...and a failure at once, unless the last snapshot is younger than this.
  static constexpr std::chrono::milliseconds FAILURE_SNAPSHOT_INTERVAL{100};

  // Opens the file now, before any test runs, so that a path that cannot take the report stops
  // the run before it starts; throws OutputError naming the path and the reason.
  explicit ReportFile(std::string path);
  ~ReportFile() override;
  void write(std::string_view bytes) override;
  void finish() override;
  void changed(bool failure) override;
  void complete_with(std::function<std::string()> ending) override;
  bool is_file() const override { return true; }

 private:
  using Clock = std::chrono::steady_clock;
  void keep_snapshots();
  // Returns whether the snapshot now stands at the path.
  bool write_snapshot(const std::string& document);
  void stop_snapshots();

  std::string path_;
  // The file the next document goes to: opened at the start and again after each snapshot.
  std::optional<OutputFile> file_;
  bool finished_ = false;

  // Shared with the snapshot thread.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string content_;
  std::function<std::string()> ending_;
  bool dirty_ = false, urgent_ = false, stopping_ = false;
  Clock::time_point last_snapshot_{};
  std::thread snapshots_;
};

}  // namespace runner

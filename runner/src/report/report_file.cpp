/*
 * Keeps the report's bytes in content_ and writes them out as whole documents, from a snapshot
 * thread during the run and from finish at its end. changed marks the report dirty and wakes the
 * thread, which waits until a snapshot is due and writes the content plus the current ending.
 * mutex_ guards the flags and the ending but not file_, which belongs to the thread while it runs;
 * finish therefore joins the thread before touching it.
 */
#include "report/report_file.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "runner/report.h"

namespace runner {
namespace {

OutputFile open_file(const std::string& path, const char* failure) {
  auto opened = OutputFile::open(path);
  if (auto* reason = std::get_if<std::string>(&opened))
    throw OutputError(failure + (" `" + path + "`: ") + *reason);
  return std::move(std::get<OutputFile>(opened));
}

}  // namespace

// path_ is declared before file_, so it already holds the path when open_file reads it. The thread
// starts in the body, once every member exists.
ReportFile::ReportFile(std::string path)
    : path_(std::move(path)), file_(open_file(path_, "cannot create the report file")) {
  // A device or a pipe cannot be rewritten: it gets the finished report alone.
  if (!file_->temporary().empty()) snapshots_ = std::thread([this] { keep_snapshots(); });
}

// Destroying a joinable std::thread would end the process. No final document is written here; that
// takes finish().
ReportFile::~ReportFile() {
  stop_snapshots();
}

void ReportFile::write(std::string_view bytes) {
  content_.append(bytes);
}

void ReportFile::changed(bool failure) {
  if (!snapshots_.joinable()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // The thread is woken only when it has something new to wait for, not at every test.
  bool wake = !dirty_ || (failure && !urgent_);
  dirty_ = true;
  // A failure stays urgent until the next snapshot begins, and waking the thread lets it work out
  // the nearer due time.
  urgent_ = urgent_ || failure;
  if (wake) wake_.notify_one();
}

void ReportFile::complete_with(std::function<std::string()> ending) {
  complete_with_writer([ending = std::move(ending)](const TextSink& sink) { sink(ending()); });
}

void ReportFile::complete_with_writer(std::function<void(const TextSink&)> ending) {
  std::lock_guard<std::mutex> lock(mutex_);
  ending_ = std::move(ending);
}

std::chrono::steady_clock::time_point ReportFile::next_snapshot(
    std::chrono::steady_clock::time_point last_end, std::chrono::steady_clock::duration last_took,
    bool urgent) {
  std::chrono::steady_clock::duration interval =
      urgent ? FAILURE_SNAPSHOT_INTERVAL : SNAPSHOT_INTERVAL;
  // After a snapshot of 50 ms an ordinary change waits 1000 ms and a failure 200 ms (4 * 50);
  // after one of 400 ms both wait 1600 ms.
  return last_end + std::max(interval, SNAPSHOT_PACE * last_took);
}

void ReportFile::keep_snapshots() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stopping_) return;
    if (!dirty_) {
      wake_.wait(lock);
      continue;
    }
    Clock::time_point due = next_snapshot(last_snapshot_, last_took_, urgent_);
    if (Clock::now() < due) {
      // A wake-up only leads back to the top of the loop, where stopping_, dirty_ and the due time
      // are looked at afresh.
      wake_.wait_until(lock, due);
      continue;
    }
    // Cleared before writing, so that a change arriving during the snapshot marks the report dirty
    // again.
    dirty_ = urgent_ = false;
    // Copied under the lock, since the ending may be replaced meanwhile. The writing itself runs
    // unlocked, so changed() need not wait for it.
    std::function<void(const TextSink&)> ending = ending_;
    lock.unlock();
    Clock::time_point start = Clock::now();
    bool written = write_snapshot(content_.size(), ending);
    lock.lock();
    last_snapshot_ = Clock::now();
    last_took_ = last_snapshot_ - start;
    // Tried again after the interval: on Windows a reader holding the file keeps it in place.
    if (!written) dirty_ = true;
  }
}

std::string ReportFile::write_document(std::uint64_t written,
                                       const std::function<void(const TextSink&)>& ending) {
  std::string error;
  PieceWriter pieces([&](std::string_view bytes) {
    // The first error is kept, and the pieces after it are dropped.
    if (error.empty()) error = file_->write(bytes);
  });
  if (!content_.read(0, written, pieces.as_sink()))
    return "the report's content could not be read back";
  if (ending) ending(pieces.as_sink());
  pieces.flush();
  return error;
}

bool ReportFile::write_snapshot(std::uint64_t written,
                                const std::function<void(const TextSink&)>& ending) {
  // A snapshot that cannot be written is left out; the finished report says why it failed.
  try {
    if (!file_) file_.emplace(open_file(path_, "cannot create the report file"));
  } catch (const OutputError&) {
    return false;
  }
  std::string error = write_document(written, ending);
  if (error.empty()) error = file_->commit();
  // Let go after success and failure alike, so the next document starts in a newly opened file.
  file_.reset();
  return error.empty();
}

void ReportFile::stop_snapshots() {
  if (!snapshots_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so the thread cannot miss it between its check and its wait. The lock is
    // released before join, because the thread needs it to return.
    stopping_ = true;
  }
  wake_.notify_one();
  snapshots_.join();
}

void ReportFile::finish() {
  if (finished_) return;
  // Set before anything can throw: a second call does nothing, even after a failure.
  finished_ = true;
  stop_snapshots();
  if (!file_) file_.emplace(open_file(path_, "cannot write the report file"));
  // No ending is added, so the report must have written its whole document by now.
  std::string error = write_document(content_.size(), nullptr);
  if (error.empty()) error = file_->commit();
  file_.reset();
  if (!error.empty()) throw OutputError("cannot write the report file `" + path_ + "`: " + error);
}

}  // namespace runner

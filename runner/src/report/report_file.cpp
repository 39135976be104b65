#include "report/report_file.h"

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

ReportFile::ReportFile(std::string path)
    : path_(std::move(path)), file_(open_file(path_, "cannot create the report file")) {
  // A device or a pipe cannot be rewritten: it gets the finished report alone.
  if (!file_->temporary().empty()) snapshots_ = std::thread([this] { keep_snapshots(); });
}

ReportFile::~ReportFile() {
  stop_snapshots();
}

void ReportFile::write(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  content_ += bytes;
}

void ReportFile::changed(bool failure) {
  if (!snapshots_.joinable()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // The thread is woken only when it has something new to wait for, not at every test.
  bool wake = !dirty_ || (failure && !urgent_);
  dirty_ = true;
  urgent_ = urgent_ || failure;
  if (wake) wake_.notify_one();
}

void ReportFile::complete_with(std::function<std::string()> ending) {
  std::lock_guard<std::mutex> lock(mutex_);
  ending_ = std::move(ending);
}

void ReportFile::keep_snapshots() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stopping_) return;
    if (!dirty_) {
      wake_.wait(lock);
      continue;
    }
    Clock::time_point due =
        last_snapshot_ + (urgent_ ? FAILURE_SNAPSHOT_INTERVAL : SNAPSHOT_INTERVAL);
    if (Clock::now() < due) {
      wake_.wait_until(lock, due);
      continue;
    }
    dirty_ = urgent_ = false;
    std::string document = content_;
    std::function<std::string()> ending = ending_;
    lock.unlock();
    if (ending) document += ending();
    bool written = write_snapshot(document);
    lock.lock();
    last_snapshot_ = Clock::now();
    // Tried again after the interval: on Windows a reader holding the file keeps it in place.
    if (!written) dirty_ = true;
  }
}

bool ReportFile::write_snapshot(const std::string& document) {
  // A snapshot that cannot be written is left out; the finished report says why it failed.
  try {
    if (!file_) file_.emplace(open_file(path_, "cannot create the report file"));
  } catch (const OutputError&) {
    return false;
  }
  std::string error = file_->write(document);
  if (error.empty()) error = file_->commit();
  file_.reset();
  return error.empty();
}

void ReportFile::stop_snapshots() {
  if (!snapshots_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  snapshots_.join();
}

void ReportFile::finish() {
  if (finished_) return;
  finished_ = true;
  stop_snapshots();
  if (!file_) file_.emplace(open_file(path_, "cannot write the report file"));
  std::string error = file_->write(content_);
  if (error.empty()) error = file_->commit();
  file_.reset();
  if (!error.empty()) throw OutputError("cannot write the report file `" + path_ + "`: " + error);
}

}  // namespace runner

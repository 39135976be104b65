/*
 * Turns each finished test or listed entry into one line of a log file. LogFile::create opens the
 * file and hands it to a LogFile, whose destructor closes it. The public methods build their text
 * and pass it to write, where write_fully retries interrupted writes and throws OutputError on
 * other errors.
 */
#include "report/log_file.h"

#include <cerrno>

#include "base/os_error.h"
#include "platform/file_ops.h"
#include "runner/report.h"
#include "util/number_format.h"
#include "util/write_fully.h"

namespace runner {

std::string log_result_text(const CompletedTest& test) {
  switch (test.outcome.kind) {
    case OutcomeKind::Ok:
      return "ok";
    case OutcomeKind::Failed:
      return "failed";
    case OutcomeKind::FailedWithMessage:
    case OutcomeKind::Crashed:
      return "failed: " + test.outcome.message;
    case OutcomeKind::Ignored:
      if (test.entry.ignore_message) return std::string("ignored: ") + test.entry.ignore_message;
      return "ignored";
    case OutcomeKind::TimeLimitExceeded:
      return "failed (time limit exceeded)";
    case OutcomeKind::Benchmarked:
      return bench_summary_text(test.outcome.bench);
  }
  // Reached only by a kind that matches no case.
  return "failed";
}

std::unique_ptr<LogFile> LogFile::create(const std::string& path, bool show_times) {
  std::FILE* file = open_for_writing(path);
  if (!file) throw OutputError(base::errno_display(errno));
  // Each piece reaches the file as it is written: a run that dies midway keeps its lines.
  std::setvbuf(file, nullptr, _IONBF, 0);
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<LogFile>(new LogFile(file, show_times));
}

LogFile::~LogFile() {
  std::fclose(file_);
}

void LogFile::write_result(const CompletedTest& test) {
  // A null name is written as empty, since appending a null pointer would be undefined.
  write(log_result_text(test) + " " + (test.entry.name ? test.entry.name : ""));
  if (show_times_ && test.exec_time) write(" <" + fixed_decimal_seconds(*test.exec_time, 3) + "s>");
  write("\n");
}

void LogFile::write_listed(std::string_view kind, std::string_view name) {
  write(std::string(kind) + " " + std::string(name) + "\n");
}

void LogFile::write(std::string_view bytes) {
  write_fully(file_, bytes);
}

}  // namespace runner

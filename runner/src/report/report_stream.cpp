#include "report/report_stream.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "base/os_error.h"
#include "platform/file_ops.h"
#include "runner/report.h"
#include "util/stdout_writer.h"
#include "util/write_fully.h"

namespace runner {
namespace {

class StdoutStream : public ReportStream {
 public:
  void write(std::string_view bytes) override { stdout_write_flushed(bytes); }
  void finish() override {}
};

class ReportFile : public ReportStream {
 public:
  explicit ReportFile(std::string path) : path_(std::move(path)) {}
  void write(std::string_view bytes) override { content_ += bytes; }
  void finish() override;

 private:
  [[noreturn]] void fail(const std::string& reason) const {
    throw OutputError("cannot write the report file `" + path_ + "`: " + reason);
  }
  std::string path_;
  std::string content_;
};

void ReportFile::finish() {
  // The process id keeps two programs that write one report (shards, say) off each other's
  // temporary file.
  std::string temporary = path_ + ".partial-" + std::to_string(current_process_id());
  std::FILE* file = open_for_writing(temporary);
  if (file == nullptr) fail(base::errno_display(errno));
  try {
    write_fully(file, content_);
  } catch (const OutputError& error) {
    std::fclose(file);
    remove_file(temporary);
    fail(error.what());
  }
  if (std::fclose(file) != 0) {
    std::string reason = base::errno_display(errno);
    remove_file(temporary);
    fail(reason);
  }
  if (std::string error = replace_file(temporary, path_); !error.empty()) {
    remove_file(temporary);
    fail(error);
  }
}

}  // namespace

std::unique_ptr<ReportStream> stdout_stream() {
  return std::make_unique<StdoutStream>();
}

std::unique_ptr<ReportStream> report_file(std::string path) {
  return std::make_unique<ReportFile>(std::move(path));
}

}  // namespace runner

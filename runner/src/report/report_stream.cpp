#include "report/report_stream.h"

#include <utility>
#include <variant>

#include "platform/output_file.h"
#include "runner/report.h"
#include "util/stdout_writer.h"

namespace runner {
namespace {

class StdoutStream : public ReportStream {
 public:
  void write(std::string_view bytes) override { stdout_write_flushed(bytes); }
  void finish() override {}
};

class ReportFile : public ReportStream {
 public:
  // The file is opened now, before any test runs, so that a path that cannot take the report
  // stops the run before it starts instead of after it.
  explicit ReportFile(std::string path) : path_(std::move(path)), file_(open(path_)) {}
  void write(std::string_view bytes) override { content_ += bytes; }
  void finish() override;

 private:
  static OutputFile open(const std::string& path) {
    auto opened = OutputFile::open(path);
    if (auto* reason = std::get_if<std::string>(&opened))
      throw OutputError("cannot create the report file `" + path + "`: " + *reason);
    return std::move(std::get<OutputFile>(opened));
  }
  std::string path_;
  OutputFile file_;
  std::string content_;
  bool finished_ = false;
};

void ReportFile::finish() {
  if (finished_) return;
  finished_ = true;
  std::string error = file_.write(content_);
  if (error.empty()) error = file_.commit();
  if (!error.empty()) throw OutputError("cannot write the report file `" + path_ + "`: " + error);
}

}  // namespace

std::unique_ptr<ReportStream> stdout_stream() {
  return std::make_unique<StdoutStream>();
}

std::unique_ptr<ReportStream> report_file(std::string path) {
  return std::make_unique<ReportFile>(std::move(path));
}

}  // namespace runner

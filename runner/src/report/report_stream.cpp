#include "report/report_stream.h"

#include <utility>

#include "report/report_file.h"
#include "runner/report.h"
#include "util/stdout_writer.h"

namespace runner {
namespace {

class StdoutStream : public ReportStream {
 public:
  void write(std::string_view bytes) override { stdout_write_flushed(bytes); }
  void finish() override {}
};

}  // namespace

std::unique_ptr<ReportStream> stdout_stream() {
  return std::make_unique<StdoutStream>();
}

std::unique_ptr<ReportStream> report_file(std::string path) {
  return std::make_unique<ReportFile>(std::move(path));
}

}  // namespace runner

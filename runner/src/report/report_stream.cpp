/*
 * Supplies the two destinations of a machine-readable report behind ReportStream, and picks the
 * level of detail from the destination.
 */
#include "report/report_stream.h"

#include <utility>

#include "report/report_file.h"
#include "runner/report.h"
#include "util/stdout_writer.h"

namespace runner {
namespace {

class StdoutStream : public ReportStream {
 public:
  // Each write is flushed, which leaves finish() nothing to do.
  void write(std::string_view bytes) override { stdout_write_flushed(bytes); }
  void finish() override {}
};

}  // namespace

ReportDetail report_detail(const ReportStream& stream, bool show_times) {
  // A file's detail is settled first, whatever show_times says.
  if (stream.is_file()) return ReportDetail::file;
  return show_times ? ReportDetail::console_timed : ReportDetail::console;
}

std::unique_ptr<ReportStream> stdout_stream() {
  return std::make_unique<StdoutStream>();
}

std::unique_ptr<ReportStream> report_file(std::string path) {
  return std::make_unique<ReportFile>(std::move(path));
}

}  // namespace runner

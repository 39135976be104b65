// Where a machine-readable report goes: standard output as it is written, or a file that
// appears whole when the report ends.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace runner {

class ReportStream {
 public:
  virtual ~ReportStream() = default;
  // Throws OutputError when the bytes cannot be written.
  virtual void write(std::string_view bytes) = 0;
  // The report is complete; throws OutputError when it cannot be stored.
  virtual void finish() = 0;
};

// Standard output, each write flushed at once.
std::unique_ptr<ReportStream> stdout_stream();

// A file at `path`, written when the report finishes: to a temporary file beside it, then
// moved onto `path`, so a reader never sees half a report (a device or a pipe at `path` is
// written in place). The file is opened here: throws OutputError, naming the path and the
// reason, when it cannot be.
std::unique_ptr<ReportStream> report_file(std::string path);

}  // namespace runner

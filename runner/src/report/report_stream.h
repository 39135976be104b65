// Where a machine-readable report goes: standard output as it is written, or a file that
// appears whole when the report ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "report/text_pieces.h"

namespace runner {

// How much a machine-readable report tells, by where it goes. Standard output keeps the console
// formats as they are: a test's time only with the run's time options. A report file is read by
// a CI and tells everything: every test's time and the run's, and in the JUnit document a
// message on each failure, time-outs marked as such and ignored tests as skipped cases.
enum class ReportDetail { console, console_timed, file };

class ReportStream {
 public:
  virtual ~ReportStream() = default;
  // Throws OutputError when the bytes cannot be written.
  virtual void write(std::string_view bytes) = 0;
  // The report is complete; throws OutputError when it cannot be stored.
  virtual void finish() = 0;
  // The report changed (`failure`: a test failed). A file keeps a well-formed snapshot of the
  // report in place meanwhile; standard output, written as it goes, has nothing to do.
  virtual void changed(bool /*failure*/) {}
  // What completes the bytes written so far into a well-formed document, for the snapshots
  // (the JUnit document's body; nothing for the JSON lines). It is called on a thread of the
  // stream's own, so it must lock what it reads.
  virtual void complete_with(std::function<std::string()> /*ending*/) {}
  // As complete_with, with an ending written to a sink in pieces, so that a long one is never
  // held whole. By default it is collected into one text for complete_with.
  virtual void complete_with_writer(std::function<void(const TextSink&)> ending) {
    complete_with([ending = std::move(ending)] {
      std::string text;
      ending([&](std::string_view bytes) { text += bytes; });
      return text;
    });
  }
  // Whether this is a report file rather than standard output.
  virtual bool is_file() const { return false; }
};

// The detail of a report written to `stream`: a file's, else the console's, with test times
// when `show_times` (the run's time options are on).
ReportDetail report_detail(const ReportStream& stream, bool show_times);

// Standard output, each write flushed at once.
std::unique_ptr<ReportStream> stdout_stream();

// A file at `path`, written when the report finishes: to a temporary file beside it, then
// moved onto `path`, so a reader never sees half a report (a device or a pipe at `path` is
// written in place); meanwhile a snapshot of the report stands there. The file is opened
// here: throws OutputError, naming the path and the reason, when it cannot be.
std::unique_ptr<ReportStream> report_file(std::string path);

}  // namespace runner

// The HTML run report: one self-contained page with the run's summary, its failures with their
// output, the slowest tests and a timeline of which test ran on which thread and when.
#pragma once

#include <cstddef>
#include <memory>

#include "report/report_stream.h"
#include "runner/report.h"

namespace runner {

// The page goes to `stream` (a report file); `thread_count` is the run's number of test threads.
std::unique_ptr<Report> make_html_report(std::unique_ptr<ReportStream> stream,
                                         std::size_t thread_count);

}  // namespace runner

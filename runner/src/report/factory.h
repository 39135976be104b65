// Creates the report of the chosen format for a run or a listing.
#pragma once

#include <cstddef>
#include <memory>

#include "report/report_settings.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

// The report for a run: format, colour and time options follow `settings`, and a console report
// of `thread_count` >= 2 names each test as it ends; with report files, the console's report and
// one report per file together.
std::unique_ptr<Report> make_run_report(const ReportSettings& settings, std::size_t thread_count);
// The report for --list in `format`: pretty for pretty and junit, terse, or json; never coloured.
std::unique_ptr<Report> make_listing_report(OutputFormat format);

}  // namespace runner

// Creates the report of the chosen format for a run or a listing.
#pragma once

#include <memory>

#include "engine/runner_options.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

// The report for a run: colour, thread count and time options follow `options`; with report
// files, the console's report and one report per file together.
std::unique_ptr<Report> make_run_report(const RunnerOptions& options);
// The report for --list: pretty for pretty and junit, terse, or json; never coloured.
std::unique_ptr<Report> make_listing_report(const RunnerOptions& options);

}  // namespace runner

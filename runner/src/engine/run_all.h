// One run from selection to summary, reporting every event to the chosen report.
#pragma once

#include <span>

#include "engine/run_plan.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

// Runs the entries `plan` selects, `plan.thread_count` at once, and returns the report's
// verdict: true when no test failed. Throws OutputError when the report or the log file cannot
// be written.
bool run_all(const RunPlan& plan, std::span<const TestEntry* const> registry, Report& report);

}  // namespace runner

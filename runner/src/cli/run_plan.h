// Works out the plan of a run from the parsed command line.
#pragma once

#include "engine/run_plan.h"
#include "engine/runner_options.h"

namespace runner {

// The plan of a run with `options`. A malformed TESTRUN_THREADS is fatal here (through
// effective_thread_count), so only a run meets it, never --list or --help.
RunPlan plan_run(const RunnerOptions& options);

}  // namespace runner

// The reports a program adds beside the chosen one (runner::add_listener), kept until a run
// takes them, and the guard each of them runs behind.
#pragma once

#include <memory>
#include <vector>

#include "runner/report.h"

namespace runner {

// The listeners added since the last run took them, each behind a guard: a listener that throws
// is reported on standard error, fails the run, and never reaches the other reports.
std::vector<std::unique_ptr<Report>> take_listeners();

// Whether the last take_listeners() handed out any: a listener may read every finished test in
// the run's summary (RunState), the passing ones too, which the engine keeps only for a reader.
bool last_run_has_listeners();

}  // namespace runner

// A run as the command line settles it before it starts, handed to the report factory and to
// the engine alike.
#pragma once

#include <cstddef>

#include "engine/runner_options.h"
#include "report/report_settings.h"

namespace runner {

struct RunPlan {
  // The parsed command line: selection, isolation, the engine protocol's files, capture.
  RunnerOptions options;
  // How many tests run at once, worked out once for the reports and the engine.
  std::size_t thread_count = 1;
  // What the console report and the report files are made from.
  ReportSettings report;
};

}  // namespace runner

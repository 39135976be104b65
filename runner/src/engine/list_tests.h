// The --list mode.
#pragma once

#include <span>

#include "engine/runner_options.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

// Prints the selected entries through the listing report of options.format (and the log
// file when one is set). Throws OutputError when a write or the log file fails.
void list_tests(const RunnerOptions& options, std::span<const TestEntry* const> registry);

}  // namespace runner

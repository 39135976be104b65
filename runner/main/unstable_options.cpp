// Compiled into a program whose target sets RUNNER_UNSTABLE_OPTIONS: opens the unstable-options
// gate before main() runs, as a call of runner::allow_unstable_options() at its start would.
#include <runner/runner.h>

namespace {

const bool unstable_options_allowed = (runner::allow_unstable_options(), true);

}  // namespace

// The native_corvel program: the suite's settings read from the environment, then the runner
// over the suite's registry.
#include <runner/runner.h>

#include <iostream>
#include <optional>
#include <string>

#include <subprocess/subprocess.h>

#include "native_corvel.h"
#include "support/suite_settings.h"

namespace {

// The runner's status for a run that failed, used too for settings the run cannot go on with.
constexpr int FAILURE_EXIT_STATUS = 101;

}  // namespace

int main(int argc, char** argv) {
  // Before the runner starts any test thread: the settings are read once and then only read.
  if (std::optional<std::string> error = native_corvel::load_suite_settings()) {
    // One line ending in a bare line feed on every platform, as the runner's own error lines.
    subprocess::binary_standard_streams();
    std::cerr << "error: " << *error << '\n';
    return FAILURE_EXIT_STATUS;
  }
  return runner::runner_main(runner::utf8_arguments(argc, argv), native_corvel::registry());
}

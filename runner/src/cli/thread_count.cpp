// How many tests run at once.
#include "cli/thread_count.h"

#include "engine/fatal.h"
#include "engine/runner_options.h"
#include "platform/env.h"
#include "platform/processors.h"

namespace runner {

std::size_t effective_thread_count(const RunnerOptions& options) {
  // Returning first means that a malformed TESTRUN_THREADS does not matter when --test-threads is
  // given.
  if (options.test_threads) return *options.test_threads;
  if (const std::optional<ThreadsSetting>& setting = options.threads_setting) {
    // A setting without a count is a malformed one; its text is kept so the error can quote it.
    if (!setting->count) {
      fatal(std::string(ENV_THREADS) + " is `" + setting->text +
            "`, should be a positive integer.");
    }
    return *setting->count;
  }
  return available_processors();
}

}  // namespace runner

// A run's own exit status for "every test skipped", for a test engine that counts such a run
// apart from a pass (CTest's SKIP_RETURN_CODE, which runner_discover_tests sets). Asked for by
// an environment setting, so that a plain run's exit statuses stay 0 and 101.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "runner/report.h"

namespace runner {

// The exit status, from 1 to 255 but 101, of a run in which no test passed, failed or was
// measured, and at least one was ignored or skipped itself.
inline constexpr const char* ENV_SKIPPED_EXIT_STATUS = "TESTRUN_SKIPPED_EXIT_STATUS";

class SkippedRunStatus {
 public:
  // Reads the setting, unless the process is a child of the isolated mode (whose parent reads
  // the child's status itself). A value out of range is a fatal error that names the setting.
  explicit SkippedRunStatus(bool isolated_child);
  // `report`, watched for the summary of a run in which every test skipped; `report` itself
  // when the setting is absent.
  std::unique_ptr<Report> watch(std::unique_ptr<Report> report);
  // The run's exit status: the setting's when the run passed (`passed`: no test failed) with
  // every test skipped, else 0 or 101 as ever. A failed run is never reported as skipped.
  int exit_status(bool passed) const;

 private:
  std::optional<int> status_;
  // Set by the watching report's run_finish, which a crash watch may call from a thread of its
  // own.
  std::shared_ptr<std::atomic<bool>> all_skipped_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace runner

// A run's last word when the process ends under it: which tests were running, and reports
// completed with those tests as crashed.
#pragma once

#include "engine/run_events.h"

namespace runner {

// While alive (and `active`), a crash on any thread, a request to terminate, or a call to
// exit() during the run prints the names of the tests that were running on standard error and
// completes the reports through `sink` (end_abnormally) before the process ends: with status
// 101 after a crash or exit(), as asked after a termination request.
class CrashGuard {
 public:
  CrashGuard(bool active, EventSink& sink);
  ~CrashGuard();
  CrashGuard(const CrashGuard&) = delete;
  CrashGuard& operator=(const CrashGuard&) = delete;

 private:
  bool active_;
};

}  // namespace runner

// A run's last word when the process ends under it: which tests were running, what they wrote,
// and reports completed with those tests as crashed.
#pragma once

#include "engine/run_events.h"

namespace runner {

// While alive, a crash on any thread (a stack overflow too), a request to terminate (SIGTERM,
// SIGINT, Ctrl-C), or a call to exit() or quick_exit() during the run is handled before the
// process ends:
// - `reports` true (a run of its own): the tests that were running are named on standard
//   error with what they wrote so far, the reports are completed through `sink`
//   (end_abnormally), and the children of the isolated mode are ended with their groups; the
//   process ends with status 101 after a crash, exit() or quick_exit(), as asked after a
//   termination request.
// - `reports` false (a child of the isolated mode, whose parent reports): what the running
//   test wrote so far goes to standard output, where the parent finds it, and the process
//   ends as it would have without the guard (killed by the crash's signal, the exception's
//   code, exit()'s status), so that the parent tells how it ended.
class CrashGuard {
 public:
  CrashGuard(bool reports, EventSink& sink);
  ~CrashGuard();
  CrashGuard(const CrashGuard&) = delete;
  CrashGuard& operator=(const CrashGuard&) = delete;
};

// For the --list mode: a crash while listing ends the process at once with status 101 and a
// line on standard error that says so, never waiting for a debugger or a dialog.
class ListingCrashGuard {
 public:
  ListingCrashGuard();
  ~ListingCrashGuard();
  ListingCrashGuard(const ListingCrashGuard&) = delete;
  ListingCrashGuard& operator=(const ListingCrashGuard&) = delete;
};

}  // namespace runner

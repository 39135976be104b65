// A run's last word when the process ends under it (a crash, a request to terminate, the run's
// time running out): which tests were running, what they wrote, and reports completed with
// those tests as crashed or timed out.
#pragma once

#include <string>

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
//   code, exit()'s status), so that the parent tells how it ended. From then on the child ends
//   with the parent's process, however that ends (end_with_parent).
class CrashGuard {
 public:
  CrashGuard(bool reports, EventSink& sink);
  ~CrashGuard();
  CrashGuard(const CrashGuard&) = delete;
  CrashGuard& operator=(const CrashGuard&) = delete;
};

// How a run whose time ran out is told.
struct TimeRunOut {
  // On standard error, after "the test process was".
  std::string description;
  // The message of each test still running, which fails as TimeLimitExceeded.
  std::string test_message;
  // A last line on standard error.
  std::string note;
};

// Ends the run whose time ran out, from a thread of its own, as a request to terminate would
// (the reports completed through the guard's sink, the isolated mode's children ended, the
// running tests named on standard error) but with those tests as timed out; the process then
// ends with status 101 at once, leaving the premature-exit file. When a crash or a request to
// terminate is being handled already, that one ends the process. Returns, doing nothing, when
// no CrashGuard of a run of its own is alive.
void end_run_out_of_time(const TimeRunOut& end);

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

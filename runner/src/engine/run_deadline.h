// The runner's own end of a run shortly before a test engine's time-out would kill it, so that
// the reports are complete and name the tests that ran out of time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace runner {

// How long before the engine's `timeout` the runner ends the run itself: a tenth of the
// timeout, but at least 2 s and at most 10 s, and never more than half the timeout. The margin
// covers the wrap-up (reports, ending the isolated mode's children: milliseconds, more on a
// loaded machine) and the time the engine counts before this process exists (a wrapper script,
// an emulation layer's start: up to a second), which no clock of the process sees; 10 s is ample
// for both on any machine, and half of a short timeout still leaves the run half of it.
std::chrono::milliseconds deadline_margin(std::chrono::seconds timeout);

// While alive, a thread that, at the margin before `timeout` has passed since this process
// started (the engine counts from the start it made), ends the run (end_run_out_of_time of a
// CrashGuard alive then): the tests still running fail as timed out, those not started are not
// run, and the process ends with status 101. The end keeps within three quarters of the margin
// whatever it waits for: a listener's call still going on is waited for a quarter of the margin
// at most, the reports then have half of it (a loaded machine or a sanitizer's build can make
// their writing slow), and an end not done by then is cut short (status 101, the reports as they
// were), still a quarter of the margin ahead of the engine.
// Whether the run's deadline has come: no test starts after it (the run is ending).
bool run_time_ran_out();

class RunDeadline {
 public:
  explicit RunDeadline(std::chrono::seconds timeout);
  // Stops the thread; a deadline met already ends the process, and this waits for that.
  ~RunDeadline();
  RunDeadline(const RunDeadline&) = delete;
  RunDeadline& operator=(const RunDeadline&) = delete;

 private:
  void wait_and_end(std::chrono::steady_clock::time_point when, std::chrono::seconds timeout);
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopped_ = false;
  bool end_returned_ = false;  // end_run_out_of_time found no run to end
  std::thread thread_;
};

}  // namespace runner

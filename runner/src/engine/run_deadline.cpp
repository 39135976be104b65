#include "engine/run_deadline.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>

#include "engine/crash_guard.h"
#include "engine/exit_status.h"
#include "engine/fatal.h"
#include "platform/crash_watch.h"
#include "platform/process_age.h"
#include "report/listeners.h"
#include "util/number_format.h"
#include "util/stdout_writer.h"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> time_ran_out{false};

std::string seconds_text(std::chrono::nanoseconds duration) {
  return shortest_seconds(duration) + " s";
}

TimeRunOut time_run_out(std::chrono::seconds timeout) {
  std::string margin = seconds_text(deadline_margin(timeout));
  std::string limit = seconds_text(timeout);
  return {
      "stopped " + margin + " ahead of the run's time limit of " + limit,
      "still running when the run was stopped " + margin + " ahead of its time limit of " + limit,
      "note: the time limit is the test engine's (TEST_TIMEOUT, else TESTRUN_TIMEOUT); the "
      "run stops ahead of it so that its reports are complete"};
}

}  // namespace

std::chrono::milliseconds deadline_margin(std::chrono::seconds timeout) {
  using std::chrono::milliseconds;
  milliseconds margin =
      std::clamp(milliseconds(timeout) / 10, milliseconds(2000), milliseconds(10'000));
  return std::min(margin, milliseconds(timeout) / 2);
}

bool run_time_ran_out() {
  return time_ran_out.load();
}

RunDeadline::RunDeadline(std::chrono::seconds timeout) {
  time_ran_out = false;
  // Counted from the process's start, not from now: the engine's clock started with the
  // process, before the program's loading and static set-up.
  Clock::time_point started = Clock::now() - process_age();
  Clock::time_point when = started + (timeout - deadline_margin(timeout));
  try {
    thread_ = std::thread([this, when, timeout] { wait_and_end(when, timeout); });
  } catch (const std::system_error& error) {
    fatal(std::string("cannot start the thread that keeps the run's time limit: ") + error.what());
  }
}

RunDeadline::~RunDeadline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  stop_.notify_all();
  thread_.join();
}

void RunDeadline::wait_and_end(Clock::time_point when, std::chrono::seconds timeout) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_.wait_until(lock, when, [this] { return stopped_; })) return;
  }
  time_ran_out = true;
  const std::chrono::milliseconds margin = deadline_margin(timeout);
  // A listener in a long call holds the run's events, and with them its end, back.
  hurry_listeners(when + margin / 4);
  TimeRunOut told = time_run_out(timeout);
  std::thread end;
  try {
    end = std::thread([this, &told] {
      end_run_out_of_time(told);
      std::lock_guard<std::mutex> lock(mutex_);
      end_returned_ = true;
      stop_.notify_all();
    });
  } catch (const std::system_error&) {
    end_run_out_of_time(told);
    return;
  }
  // The end may wait on locks a stuck thread holds, or on writes that do not go through: past
  // three quarters of the margin, the process ends as it is, still ahead of the engine.
  std::unique_lock<std::mutex> lock(mutex_);
  if (stop_.wait_until(lock, when + margin * 3 / 4, [this] { return end_returned_; })) {
    lock.unlock();
    end.join();
    return;
  }
  stderr_write("\nerror: the run could not end in time ahead of its time limit of " +
               seconds_text(timeout) + "; its reports may not be complete\n");
  end_process_now(FAILURE_EXIT_STATUS);
}

}  // namespace runner

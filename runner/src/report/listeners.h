// The reports a program adds beside the chosen one (runner::add_listener), kept until a run
// takes them, and the guard each of them runs behind.
#pragma once

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "runner/report.h"

namespace runner {

// The listeners added since the last run took them, each behind a guard: a listener that throws,
// or whose check fails (runner::fail, add_failure and the checks), is reported on standard error
// and fails the run, and never reaches the other reports. Each listener's calls run on a thread
// of its own while the caller waits for them, so that a slow listener can be left behind when
// the run must end (hurry_listeners).
std::vector<std::unique_ptr<Report>> take_listeners();

// Whether the last take_listeners() handed out any: a listener may read every finished test in
// the run's summary (RunState), the passing ones too, which the engine keeps only for a reader.
bool last_run_has_listeners();

// Whether the calling thread is running a listener's call: a failure raised on it is then the
// listener's (record_listener_failure), not a test's.
bool in_listener_call();
// Records `message` as a failure of the listener whose call the calling thread runs (the first
// one is kept for the run's end); nothing when it runs none.
void record_listener_failure(std::string_view message);

// The run must end by `until` (its time ran out): a call to a listener still going on then is
// no longer waited for, and calls made after it are not made. Lasts until wait_for_listeners.
void hurry_listeners(std::chrono::steady_clock::time_point until);
// Every call to a listener is waited for, however long it takes: the default, for a run's start
// and its normal end.
void wait_for_listeners();

}  // namespace runner

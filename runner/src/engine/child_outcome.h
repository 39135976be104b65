// The verdict on a child process of the isolated mode: the result of its test, from its result
// event or, when it gave none, from how it ended.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "engine/child_events.h"
#include "runner/report.h"
#include "subprocess/subprocess.h"

namespace runner {

// How a child ended, as its parent saw it.
struct ChildEnd {
  subprocess::ExitStatus status;
  std::optional<ChildResult> result;  // its test's result event, if it wrote one
  std::string outside;                // its standard output but for the event lines
  std::string err;                    // its standard error, when it was read
  std::chrono::nanoseconds wall{};    // from its start to its end
  bool timed_out = false;             // it ran past its test's timeout and was ended
};

// A test's end as the threaded mode would report it.
struct IsolatedRun {
  TestOutcome outcome;
  std::optional<std::chrono::nanoseconds> exec_time;
  std::string captured;
};

// The test's result, and the stray output that passes through to the parent's own streams.
struct ChildVerdict {
  IsolatedRun run;
  std::string pass_out;
  std::string pass_err;
};

// No result event: Crashed, "terminated by signal 11 (SIGSEGV)" or "exited with code 3 before
// its result", the stray output captured. A result: its outcome, unless a passed test's
// process then failed ("... after its result", Crashed). The stray output belongs to a failed
// or crashed test and passes through otherwise. With `timed`, the time is the test's own as
// the child measured it, else the child's wall time.
ChildVerdict judge_child(ChildEnd end, bool timed);

// For a test that is to crash: Ok when the child ended by a crash (a signal, an exception code),
// its output kept as a crash's; otherwise failed with what became of it instead.
ChildVerdict judge_crash_expected(ChildEnd end, bool timed);

}  // namespace runner

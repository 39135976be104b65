// What a write to a pipe whose reader has gone does to the runner.
#pragma once

namespace runner {

// Makes such a write fail as any other write does (POSIX: EPIPE) instead of killing the
// process with SIGPIPE, so that the run can still complete its report files and say what
// failed. A handler, not SIG_IGN: programs the tests start get the default back at exec.
void report_broken_pipes_as_errors();

}  // namespace runner

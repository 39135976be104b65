// The report printed when a failure is raised: which thread, where, and the message.
#pragma once

#include <string>
#include <string_view>

#include "runner/source_location.h"

namespace runner {

// Names the calling thread for failure reports ("main" for the runner's main thread; nullptr:
// no name). The text is not copied, so it must outlive its use: test names and literals do.
void set_thread_display_name(const char* name);
// The calling thread's name: its test's name, "main", or "<unnamed>" (no name, or empty).
const char* thread_display_name();

// Whether failure reports end with the failing thread's backtrace (default: off). Set it
// before tests start; reports already being printed may miss the change.
void set_failure_backtraces(bool on);

// Prints "\nthread 'NAME' (TID) panicked at POSITION:\nMESSAGE\n" on the calling thread's
// standard error (its capture, when it has one), followed by "stack backtrace:" and the
// calling thread's frames when backtraces are on, else after the first report of the process
// by the note on how to turn them on.
void print_failure_report(std::string_view position, std::string_view message);
// The same at the position of `where`.
void print_failure_report(const SourceLocation& where, std::string_view message);

}  // namespace runner

// Shared by the -win32 files only: lets a waiting call end when a termination request arrives,
// since Windows delivers such requests on a thread of their own instead of interrupting a wait.
#pragma once

namespace corvel {

// A manual-reset event (a HANDLE) that is set once a termination request has arrived after
// watch_termination_requests(); never set before that.
void* termination_event();

}  // namespace corvel

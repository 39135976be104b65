// The entry point of every corvel command, each defined in the cmd_ file named after it
// (cmd_live.cpp holds the live family). The command table in cli.cpp names them.
#pragma once

#include "command_support.h"

namespace corvel {

// setup ID [--worker]: sets a perch up (again), recording the calling process and session.
int cmd_setup(const Invocation& call);
// list: one line per perch that is set up.
int cmd_list(const Invocation& call);
// stop ID | stop --all: stops perches, keeping their unread messages.
int cmd_stop(const Invocation& call);
// reboot [ID]: ends the caller's polls and renews its record.
int cmd_reboot(const Invocation& call);
// send TARGET [FROM] [--deferred]: commits a message to the target's inbox.
int cmd_send(const Invocation& call);
// deliver TARGET [FROM]: the older name of send, whose messages always wake the target.
int cmd_deliver(const Invocation& call);
// reply TARGET [MY_ID]: answers the latest message received from the target.
int cmd_reply(const Invocation& call);
// poll ID [--setup] [--once]: hands out a perch's messages and waits for more.
int cmd_poll(const Invocation& call);
// session-resume: the perches a resumed session may take up again (host hook).
int cmd_session_resume(const Invocation& call);
// cleanup-session: stops the abandoned perches of an ended session (host hook).
int cmd_cleanup_session(const Invocation& call);
// live commune [ID]: sends the body to every other perch of the caller's session.
int cmd_live_commune(const Invocation& call);
// live psyche-download [ID]: the caller's record and waiting messages.
int cmd_live_psyche_download(const Invocation& call);
// live signoff [true|false] [ID]: ends the caller's polls, and by default stops its perch.
int cmd_live_signoff(const Invocation& call);

}  // namespace corvel

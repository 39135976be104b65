// The send command: commits a message to another perch's inbox.
#include "commands.h"

namespace corvel {

// --deferred leaves the target's polls asleep; the message goes out with the next ordinary one.
int cmd_send(const Invocation& call) {
  return send_to_target(call, call.has("--deferred"));
}

}  // namespace corvel

// The deliver command: the older name of send, kept for the callers that still use it.
#include "commands.h"

namespace corvel {

// Unlike send, deliver takes no --deferred: its messages always wake the target's polls.
int cmd_deliver(const Invocation& call) {
  return send_to_target(call, false);
}

}  // namespace corvel

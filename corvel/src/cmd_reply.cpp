// The reply command: answers the latest message received from a perch.
#include "commands.h"
#include "inbox.h"

namespace corvel {

// Resolves everything that can fail cheaply before it reads the body, then passes the id of the
// message it answers on as the reply's re.
int cmd_reply(const Invocation& call) {
  const Identity target = require_identity(call.args.at(0));
  const auto explicit_me = call.identity_at(1);
  const Store store = open_store(call.ctx);
  const Identity me = require_self(store, call.ctx, explicit_me, "corvel reply TARGET YOUR_ID");
  const PerchPaths mine = store.perch(me);
  store.check_folders(mine);
  const auto original = latest_from(mine, target, call.ctx.err);
  // Without an original there is no id to refer to, so the command ends before standard input is
  // read.
  if (!original) {
    call.ctx.err << "NO_MESSAGES:" << target.str() << "\n";
    throw CommandError(EXIT_NOT_DONE,
                       me.str() + " has received no message from " + target.str() + " to reply to");
  }
  // Checked after the search, so a target that never wrote gives NO_MESSAGES even when it is not
  // set up.
  require_ready(store, call.ctx, target);
  const std::string body = read_body(call.ctx);
  if (!send_message(store, target, me, body, false, original->id)) {
    require_ready(store, call.ctx, target);  // stopped while we were sending
  }
  call.ctx.err << "REPLIED:" << target.str() << "\n";
  return EXIT_OK;
}

}  // namespace corvel

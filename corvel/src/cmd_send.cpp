// Commands that send messages: send (and its older name deliver), reply and live commune.
#include "commands.h"
#include "inbox.h"
#include "text.h"

namespace corvel {

int cmd_send(const Invocation& call) {
  const Identity target = require_identity(call.args.at(0));
  const auto explicit_from = call.identity_at(1);
  const Store store = open_store(call.ctx);
  const Identity from = require_self(store, call.ctx, explicit_from, "corvel send TARGET YOUR_ID");
  require_ready(store, call.ctx, target);
  const std::string body = read_body(call.ctx);
  if (!send_message(store, target, from, body, call.has("--deferred"), "")) {
    require_ready(store, call.ctx, target);  // stopped while we were sending
  }
  call.ctx.err << "SENT:" << target.str() << "\n";
  return kExitOk;
}

int cmd_reply(const Invocation& call) {
  const Identity target = require_identity(call.args.at(0));
  const auto explicit_me = call.identity_at(1);
  const Store store = open_store(call.ctx);
  const Identity me = require_self(store, call.ctx, explicit_me, "corvel reply TARGET YOUR_ID");
  const auto original = latest_from(store.perch(me), target, call.ctx.err);
  if (!original) {
    call.ctx.err << "NO_MESSAGES:" << target.str() << "\n";
    throw CommandError(kExitNotDone,
                       me.str() + " has received no message from " + target.str() + " to reply to");
  }
  require_ready(store, call.ctx, target);
  const std::string body = read_body(call.ctx);
  if (!send_message(store, target, me, body, false, original->id)) {
    require_ready(store, call.ctx, target);
  }
  call.ctx.err << "REPLIED:" << target.str() << "\n";
  return kExitOk;
}

int cmd_live_commune(const Invocation& call) {
  const auto explicit_id = call.identity_at(0);
  const Store store = open_store(call.ctx);
  const Identity me = require_self(store, call.ctx, explicit_id, "corvel live commune YOUR_ID");
  require_ready(store, call.ctx, me);
  const std::string session = store.read_record(me).value_or(PerchRecord{}).session_id;
  std::vector<Identity> others;
  for (const auto& id : store.ready_perches()) {
    if (id == me) continue;
    if (!session.empty() && store.read_record(id).value_or(PerchRecord{}).session_id != session) {
      continue;
    }
    others.push_back(id);
  }
  const std::string body = read_body(call.ctx);
  int sent = 0;
  for (const auto& id : others) {
    if (!send_message(store, id, me, body, false, "")) continue;  // stopped meanwhile
    call.ctx.err << "SENT:" << id.str() << "\n";
    ++sent;
  }
  call.ctx.err << "COMMUNED:" << sent << "\n";
  if (sent == 0) call.ctx.err << "corvel: no other perch shares " << me.str() << "'s session\n";
  return kExitOk;
}

}  // namespace corvel

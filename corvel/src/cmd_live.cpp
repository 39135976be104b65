// The live family, commands an agent runs for its own perch: commune, psyche-download and
// signoff.
#include <sstream>

#include "commands.h"
#include "inbox.h"
#include "listeners.h"

namespace corvel {

// Sends one body to the other ready perches of the caller's session. When the caller's record
// names no session, every other ready perch is a recipient.
int cmd_live_commune(const Invocation& call) {
  const auto [store, me] = require_own_perch(call, 0, "corvel live commune YOUR_ID");
  const std::string session = store.read_record(me).value_or(PerchRecord{}).session_id;
  std::vector<Identity> others;
  for (const auto& id : store.ready_perches()) {
    if (id == me) continue;
    if (!session.empty() && store.read_record(id).value_or(PerchRecord{}).session_id != session) {
      continue;
    }
    others.push_back(id);
  }
  // The recipients are fixed before the body is read, so a perch set up while the input is still
  // arriving does not get this message.
  const std::string body = read_body(call.ctx);
  int sent = 0;
  for (const auto& id : others) {
    // A recipient that is no longer there is left out of the count and does not end the loop.
    if (!send_message(store, id, me, body, false, "")) continue;  // stopped meanwhile
    call.ctx.err << "SENT:" << id.str() << "\n";
    ++sent;
  }
  call.ctx.err << "COMMUNED:" << sent << "\n";
  if (sent == 0) call.ctx.err << "corvel: no other perch shares " << me.str() << "'s session\n";
  return EXIT_OK;
}

int cmd_live_psyche_download(const Invocation& call) {
  const auto [store, me] = require_own_perch(call, 0, "corvel live psyche-download YOUR_ID");
  const PerchPaths perch = store.perch(me);
  const PerchRecord record = store.read_record(me).value_or(PerchRecord{});
  // Read once, so the unread count and the lines below it describe the same messages.
  const auto pending = pending_messages(perch, call.ctx.err);
  std::ostringstream text;
  text << "corvel_id: " << me.str() << "\nstate: " << record.state << "\nmode: " << record.mode
       << "\nsession_id: " << record.session_id << "\nstarted: " << record.started
       << "\npid: " << record.pid << "\npoll: " << (has_live_listener(perch) ? "running" : "none")
       << "\nunread: " << pending.size() << "\n";
  for (const auto& message : pending) {
    text << "  " << message.name << " from " << message.header.from << " sent "
         << message.header.sent << (message.header.deferred ? " deferred" : "") << "\n";
  }
  if (!call.ctx.out.write(text.str())) throw CommandError(EXIT_NOT_DONE, "cannot write");
  return EXIT_OK;
}

int cmd_live_signoff(const Invocation& call) {
  // "live signoff [true|false] [ID]": the first argument is the flag when it spells one.
  bool stop_perch = true;
  std::size_t id_index = 0;
  // "false abc" gives the flag false and the ID at index 1; "abc" alone keeps the default true and
  // index 0. A single "true" is read as the flag, not as an ID. Two words whose first is neither
  // spelling are refused, as the ID could not be told apart.
  if (!call.args.empty() && (call.args[0] == "true" || call.args[0] == "false")) {
    stop_perch = call.args[0] == "true";
    id_index = 1;
  } else if (call.args.size() == 2) {
    throw UsageError("the first argument of signoff must be true or false");
  }
  const auto [store, me] = require_own_perch(call, id_index, "corvel live signoff true YOUR_ID");
  if (stop_perch) {
    store.stop(me);
    call.ctx.err << "STOPPED:" << me.str() << "\n";
  } else {
    // With false only the listeners are ended; store.stop is not called for the perch.
    end_listeners(store.perch(me));
  }
  call.ctx.err << "SIGNED_OFF:" << me.str() << "\n";
  return EXIT_OK;
}

}  // namespace corvel

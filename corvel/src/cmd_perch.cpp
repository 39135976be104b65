// Commands that create, show and end perches.
#include <sstream>

#include "commands.h"
#include "inbox.h"
#include "listeners.h"
#include "platform/process.h"
#include "resolve.h"
#include "text.h"

namespace corvel {
namespace {

std::string session_from_env(const Context& ctx) {
  return ctx.env(kSessionVariable).value_or("");
}

// A missing record shows as the defaults, and an empty session as a dash so that the field is
// never blank.
std::string describe(const Store& store, const Identity& id, std::ostream& warnings) {
  const PerchPaths perch = store.perch(id);
  const PerchRecord record = store.read_record(id).value_or(PerchRecord{});
  std::ostringstream line;
  line << id.str() << " state=" << record.state
       << " unread=" << pending_messages(perch, warnings).size()
       << " poll=" << (has_live_listener(perch) ? "running" : "none")
       << " session=" << (record.session_id.empty() ? "-" : record.session_id) << "\n";
  return line.str();
}

}  // namespace

int cmd_setup(const Invocation& call) {
  const Identity id = require_identity(call.args.at(0));
  const Store store = open_store(call.ctx);
  PerchRecord record;
  record.corvel_id = id.str();
  // This command ends as soon as it is done, so the record names the process that started it.
  record.pid = platform::parent_pid();
  record.started = utc_timestamp();
  record.session_id = session_from_env(call.ctx);
  if (record.session_id.empty()) {
    // Setting a perch up again outside a session keeps the session it belongs to.
    if (const auto old = store.read_record(id)) record.session_id = old->session_id;
  }
  record.state = std::string(call.has("--worker") ? kWorkerState : kListenerState);
  store.setup(id, record);
  call.ctx.err << "READY:" << id.str() << "\n";
  return kExitOk;
}

int cmd_list(const Invocation& call) {
  const Store store = open_store(call.ctx);
  const auto ids = store.ready_perches();
  if (ids.empty()) {
    call.ctx.err << "No corvels.\n";
    return kExitOk;
  }
  // Written in one go after the last perch was read, so an exception on the way prints no partial
  // list.
  std::string listing;
  for (const auto& id : ids) listing += describe(store, id, call.ctx.err);
  if (!call.ctx.out.write(listing)) throw CommandError(kExitNotDone, "cannot write the list");
  return kExitOk;
}

int cmd_stop(const Invocation& call) {
  const bool all = call.has("--all");
  // Equal values are the two bad cases: "stop" alone (false and false) and "stop --all abc" (true
  // and true). Past this check, one ID is present exactly when --all is not, which the dereference
  // of one below relies on.
  if (all == !call.args.empty()) {
    throw UsageError("stop takes either one ID or --all");
  }
  const std::optional<Identity> one = call.identity_at(0);
  const Store store = open_store(call.ctx);
  const std::vector<Identity> ids = all ? store.perch_ids() : std::vector<Identity>{*one};
  for (const auto& id : ids) {
    const bool was_ready = store.stop(id);
    // A single ID is confirmed even when its perch was not ready; with --all, only perches that
    // were ready get their own line.
    if (was_ready || !all) call.ctx.err << "STOPPED:" << id.str() << "\n";
  }
  if (all) call.ctx.err << "STOPPED:all\n";
  return kExitOk;
}

int cmd_reboot(const Invocation& call) {
  const auto explicit_id = call.identity_at(0);
  const Store store = open_store(call.ctx);
  const Identity id = require_self(store, call.ctx, explicit_id, "corvel reboot YOUR_ID");
  require_ready(store, call.ctx, id);
  // The listeners end before the record changes, because a poll writes its own process number
  // there when it starts. The update touches only pid and started, so the session and state stay
  // as they were.
  end_listeners(store.perch(id));
  store.update_record(id, [](PerchRecord& record) {
    record.pid = platform::parent_pid();
    record.started = utc_timestamp();
  });
  call.ctx.err << "REBOOTED:" << id.str() << "\n";
  return kExitOk;
}

}  // namespace corvel

// The setup command: sets a perch up (again).
#include "commands.h"
#include "platform/process.h"
#include "resolve.h"
#include "timestamp.h"

namespace corvel {

int cmd_setup(const Invocation& call) {
  const Identity id = require_identity(call.args.at(0));
  const Store store = open_store(call.ctx);
  PerchRecord record;
  record.corvel_id = id.str();
  record.pid = parent_pid();
  record.started = utc_timestamp();
  record.session_id = call.ctx.env(SESSION_VARIABLE).value_or("");
  if (record.session_id.empty()) {
    // Setting a perch up again outside a session keeps the session it belongs to.
    if (const auto old = store.read_record(id)) record.session_id = old->session_id;
  }
  record.state = std::string(call.has("--worker") ? WORKER_STATE : LISTENER_STATE);
  store.setup(id, record);
  call.ctx.err << "READY:" << id.str() << "\n";
  return EXIT_OK;
}

}  // namespace corvel

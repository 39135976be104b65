// The reboot command: ends the caller's polls and renews its perch record; messages stay.
#include "commands.h"
#include "listeners.h"
#include "platform/process.h"
#include "timestamp.h"

namespace corvel {

int cmd_reboot(const Invocation& call) {
  const auto [store, id] = require_own_perch(call, 0, "corvel reboot YOUR_ID");
  end_listeners(store.perch(id));
  store.update_record(id, [](PerchRecord& record) {
    record.pid = parent_pid();
    record.started = utc_timestamp();
  });
  call.ctx.err << "REBOOTED:" << id.str() << "\n";
  return EXIT_OK;
}

}  // namespace corvel

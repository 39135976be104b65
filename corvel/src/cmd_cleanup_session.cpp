// The cleanup-session hook: at the end of a session, stops its perches that nothing runs for.
#include "commands.h"
#include "hook_input.h"
#include "listeners.h"
#include "platform/process.h"

namespace corvel {

int cmd_cleanup_session(const Invocation& call) {
  const Store store = open_store(call.ctx);
  const auto session = hook_session(call.ctx);
  if (!session) {
    call.ctx.err << "corvel: no session_id on standard input; nothing to clean up\n";
    return EXIT_OK;
  }
  int stopped = 0;
  for (const auto& id : store.ready_perches()) {
    const auto record = store.read_record(id);
    if (!record || record->session_id != *session) continue;
    if (process_alive(record->pid) || has_live_listener(store.perch(id))) continue;
    store.stop(id);
    call.ctx.err << "STOPPED:" << id.str() << "\n";
    ++stopped;
  }
  call.ctx.err << "CLEANED:" << stopped << "\n";
  return EXIT_OK;
}

}  // namespace corvel

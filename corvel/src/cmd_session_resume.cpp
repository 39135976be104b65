// The session-resume hook: the perches a resumed session may take up again.
#include "commands.h"
#include "hook_input.h"

namespace corvel {

int cmd_session_resume(const Invocation& call) {
  const Store store = open_store(call.ctx);
  const auto session = hook_session(call.ctx);
  std::string listing;
  for (const auto& id : store.ready_perches()) {
    const PerchRecord record = store.read_record(id).value_or(PerchRecord{});
    if (record.is_worker()) continue;  // workers belong to the task that started them
    if (session && record.session_id != *session) continue;
    listing += id.str() + "\n";
  }
  if (listing.empty()) {
    call.ctx.err << "No corvels to resume.\n";
    return EXIT_OK;
  }
  if (!call.ctx.out.write(listing)) throw CommandError(EXIT_NOT_DONE, "cannot write the list");
  return EXIT_OK;
}

}  // namespace corvel

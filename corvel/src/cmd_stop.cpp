// The stop command: stops one perch or all of them, keeping their unread messages.
#include "commands.h"

namespace corvel {

int cmd_stop(const Invocation& call) {
  const bool all = call.has("--all");
  if (all == !call.args.empty()) {
    throw UsageError("stop takes either one ID or --all");
  }
  const std::optional<Identity> one = call.identity_at(0);
  const Store store = open_store(call.ctx);
  const std::vector<Identity> ids = all ? store.perch_ids() : std::vector<Identity>{*one};
  for (const auto& id : ids) {
    const bool was_ready = store.stop(id);
    if (was_ready || !all) call.ctx.err << "STOPPED:" << id.str() << "\n";
  }
  if (all) call.ctx.err << "STOPPED:all\n";
  return EXIT_OK;
}

}  // namespace corvel

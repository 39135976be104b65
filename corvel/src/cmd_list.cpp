// The list command: one line per perch that is set up.
#include <sstream>

#include "commands.h"
#include "inbox.h"
#include "listeners.h"

namespace corvel {
namespace {

std::string perch_line(const Store& store, const Identity& id, std::ostream& warnings) {
  const PerchPaths perch = store.perch(id);
  // A record that cannot be had falls back to the defaults, so the perch still gets its line.
  const PerchRecord record = store.read_record(id).value_or(PerchRecord{});
  std::ostringstream line;
  line << id.str() << " state=" << record.state
       << " unread=" << pending_messages(perch, warnings).size()
       << " poll=" << (has_live_listener(perch) ? "running" : "none")
       << " session=" << (record.session_id.empty() ? "-" : record.session_id) << "\n";
  return line.str();
}

}  // namespace

int cmd_list(const Invocation& call) {
  const Store store = open_store(call.ctx);
  const auto ids = store.ready_perches();
  if (ids.empty()) {
    call.ctx.err << "No corvels.\n";
    return EXIT_OK;
  }
  // Gathered in full before writing, so an exception at a later perch leaves nothing half printed
  // on standard output.
  std::string listing;
  for (const auto& id : ids) listing += perch_line(store, id, call.ctx.err);
  if (!call.ctx.out.write(listing)) throw CommandError(EXIT_NOT_DONE, "cannot write the list");
  return EXIT_OK;
}

}  // namespace corvel

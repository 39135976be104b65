// Host hooks: which perches a resumed session may take up again, and the cleanup at its end.
#include "base/json.h"
#include "commands.h"
#include "listeners.h"
#include "platform/process.h"

namespace corvel {
namespace {

constexpr std::size_t kHookInputLimit = 4 * 1024 * 1024;

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The session named by the host's hook input: a JSON object with a "session_id" string. Input is
// read only when it is not a terminal, so a hook run by hand never waits for typing.
std::optional<std::string> hook_session(const Context& ctx) {
  if (ctx.in.is_terminal()) return std::nullopt;
  const auto input = ctx.in.read_all(kHookInputLimit);
  if (!input) throw CommandError(kExitBadInput, "the hook input is larger than 4 MiB");
  if (blank(*input)) return std::nullopt;
  const auto document = base::parse_json(*input);
  if (!document || document->kind != base::JsonValue::Kind::object) {
    throw CommandError(kExitBadInput, "the hook input on standard input is not a JSON object");
  }
  auto session = document->string_member("session_id");
  if (session && session->empty()) return std::nullopt;
  return session;
}

}  // namespace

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
    return kExitOk;
  }
  if (!call.ctx.out.write(listing)) throw CommandError(kExitNotDone, "cannot write the list");
  return kExitOk;
}

int cmd_cleanup_session(const Invocation& call) {
  const Store store = open_store(call.ctx);
  const auto session = hook_session(call.ctx);
  if (!session) {
    call.ctx.err << "corvel: no session_id on standard input; nothing to clean up\n";
    return kExitOk;
  }
  int stopped = 0;
  for (const auto& id : store.ready_perches()) {
    const auto record = store.read_record(id);
    if (!record || record->session_id != *session) continue;
    if (platform::process_alive(record->pid) || has_live_listener(store.perch(id))) continue;
    store.stop(id);
    call.ctx.err << "STOPPED:" << id.str() << "\n";
    ++stopped;
  }
  call.ctx.err << "CLEANED:" << stopped << "\n";
  return kExitOk;
}

}  // namespace corvel

// The poll command: hands out a perch's messages and waits for more.
#include <chrono>
#include <system_error>

#include "commands.h"
#include "files.h"
#include "inbox.h"
#include "listeners.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/wake.h"
#include "resolve.h"
#include "text.h"

namespace corvel {
namespace {

// How often a waiting poll looks again without being woken: a safety net for lost wake-ups,
// for deferred messages and for noticing that its perch or home has gone.
constexpr std::chrono::milliseconds kRescanInterval{500};

// Keeps the poll registered as a listener of its perch for as long as it lives.
class Registration {
 public:
  Registration(const PerchPaths& perch, std::uint16_t port)
      : file_(register_listener(perch, port)) {}
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  ~Registration() {
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
  }
  bool active() const { return has_file(file_); }

 private:
  std::filesystem::path file_;
};

class PollSession {
 public:
  PollSession(const Store& store, const Identity& id, const Context& ctx, bool once,
              bool announce_ready)
      : store_(store),
        perch_(store.perch(id)),
        ctx_(ctx),
        once_(once),
        announce_ready_(announce_ready) {}

  int run();

 private:
  bool termination_requested() const {
    return ctx_.own_termination && platform::termination_requested();
  }
  int hand_out();
  bool hand_out_one(const PendingMessage& pending);

  const Store& store_;
  PerchPaths perch_;
  const Context& ctx_;
  bool once_;
  bool announce_ready_;
};

int PollSession::run() {
  platform::WakeListener listener = platform::WakeListener::open();
  const Registration registration(perch_, listener.port());
  store_.update_record(perch_.id,
                       [](PerchRecord& record) { record.pid = platform::current_pid(); });
  // Announced only now, so that whoever waits for it knows that senders will wake this poll.
  if (announce_ready_) ctx_.err << "READY:" << perch_.id.str() << "\n";
  remove_dead_listeners(perch_);
  recover_abandoned(perch_);
  for (;;) {
    if (termination_requested()) {
      ctx_.err << "corvel: the poll of " << perch_.id.str() << " ended on request\n";
      return kExitOk;
    }
    if (!has_directory(perch_.dir)) {
      throw CommandError(kExitNotDone, "the perch " + perch_.id.str() + " has been removed");
    }
    if (!registration.active() || !has_file(perch_.ready)) {
      ctx_.err << "STOPPED:" << perch_.id.str() << "\n";
      return kExitOk;
    }
    const int handed_out = hand_out();
    if (handed_out > 0 && once_) return kExitOk;
    if (handed_out > 0) continue;  // more may have arrived meanwhile
    if (listener.wait(kRescanInterval) == platform::WakeListener::Outcome::timed_out) {
      recover_abandoned(perch_);
    }
  }
}

// Hands out every waiting message in order of arrival, once one of them is not deferred.
int PollSession::hand_out() {
  const auto pending = pending_messages(perch_, ctx_.err);
  if (!due_for_hand_out(pending)) return 0;
  int count = 0;
  for (const auto& message : pending) {
    if (termination_requested()) break;
    if (hand_out_one(message)) ++count;
  }
  return count;
}

// Claim first, then print, then let go: a message is never lost, and a message that another
// poll claimed is never printed twice.
bool PollSession::hand_out_one(const PendingMessage& pending) {
  const auto claimed = claim_message(perch_, pending);
  if (!claimed) return false;
  const auto stored = read_file(claimed->path, kMaxBodyBytes + 4096);
  const auto message = stored ? decode_message(*stored) : std::nullopt;
  if (!message) {
    release_claim(perch_, *claimed);
    return false;
  }
  if (!ctx_.out.write(format_delivery(*message))) {
    release_claim(perch_, *claimed);
    throw CommandError(kExitNotDone,
                       "cannot write to standard output; the message stays in the inbox");
  }
  finish_message(perch_, *claimed, *Identity::parse(message->header.from));
  return true;
}

}  // namespace

int cmd_poll(const Invocation& call) {
  const Identity id = require_identity(call.args.at(0));
  const Store store = open_store(call.ctx);
  if (call.has("--setup")) {
    const auto old = store.is_ready(id) ? store.read_record(id) : std::nullopt;
    PerchRecord record = old.value_or(PerchRecord{});
    record.corvel_id = id.str();
    record.pid = platform::current_pid();
    record.started = utc_timestamp();
    if (const auto session = call.ctx.env(kSessionVariable); session && !session->empty()) {
      record.session_id = *session;
    }
    store.setup(id, record);
  } else {
    require_ready(store, call.ctx, id);
  }
  if (call.ctx.own_termination) platform::watch_termination_requests();
  try {
    return PollSession(store, id, call.ctx, call.has("--once"), call.has("--setup")).run();
  } catch (const std::system_error& error) {
    throw CommandError(kExitNotDone, std::string("the poll failed: ") + error.what());
  }
}

}  // namespace corvel

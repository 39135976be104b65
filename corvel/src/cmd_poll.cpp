// The poll command: hands out a perch's messages and waits for more.
#include <chrono>
#include <memory>
#include <system_error>

#include "claims.h"
#include "commands.h"
#include "files.h"
#include "inbox.h"
#include "listeners.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/wake.h"
#include "resolve.h"
#include "timestamp.h"

namespace corvel {
namespace {

// How often a waiting poll looks again without being woken: a safety net for lost wake-ups,
// for deferred messages and for noticing that its perch or home has gone.
constexpr std::chrono::milliseconds RESCAN_INTERVAL{500};

// Keeps the poll registered as a listener of its perch for as long as it lives.
class Registration {
 public:
  Registration(const PerchPaths& perch, std::uint16_t port)
      : file_(register_listener(perch, port)) {}
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  ~Registration() { remove_quietly(file_); }
  bool active() const { return has_file(file_); }

 private:
  std::filesystem::path file_;
};

enum class HandOut { done, skipped, interrupted };

// What one pass over the waiting messages achieved.
struct Pass {
  int handed_out = 0;
  bool interrupted = false;  // by a termination request or a stop, while writing
  bool look_again = false;   // an earlier message turned up since the look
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
    return ctx_.own_termination && corvel::termination_requested();
  }
  bool stopped() const { return !registration_->active() || !has_file(perch_.ready); }
  void record_pid() const;
  int finish_on_request() const;
  Pass hand_out();
  HandOut hand_out_one(const PendingMessage& pending);

  const Store& store_;
  PerchPaths perch_;
  const Context& ctx_;
  bool once_;
  bool announce_ready_;
  std::unique_ptr<Registration> registration_;
  std::unique_ptr<ClaimOwner> owner_;
};

int PollSession::run() {
  WakeListener listener = WakeListener::open();
  registration_ = std::make_unique<Registration>(perch_, listener.port());
  owner_ = std::make_unique<ClaimOwner>(perch_);
  record_pid();
  // Announced only now, so that whoever waits for it knows that senders will wake this poll.
  if (announce_ready_) ctx_.err << "READY:" << perch_.id.str() << "\n";
  remove_dead_listeners(perch_);
  recover_abandoned(perch_);
  for (;;) {
    if (termination_requested()) return finish_on_request();
    // A link put in place of a folder while the poll runs is refused as at its start.
    store_.check_folders(perch_);
    // Windows cannot remove the perch directory while this poll holds its owner file open, so
    // the file going away is the sign of a removal there.
    if (!has_directory(perch_.dir) || !owner_->intact()) {
      throw CommandError(EXIT_NOT_DONE, "the perch " + perch_.id.str() + " has been removed");
    }
    if (stopped()) {
      ctx_.err << "STOPPED:" << perch_.id.str() << "\n";
      return EXIT_OK;
    }
    const Pass pass = hand_out();
    if (pass.interrupted) continue;  // the checks above tell why
    if (pass.handed_out > 0 && once_) return EXIT_OK;
    if (pass.handed_out > 0 || pass.look_again) continue;  // more may have arrived meanwhile
    if (listener.wait(RESCAN_INTERVAL) == WakeListener::Outcome::timed_out) {
      recover_abandoned(perch_);
    }
  }
}

// The record names the poll as the perch's process. Handing out needs no free space, so a
// poll on a full disk still works without it.
void PollSession::record_pid() const {
  try {
    store_.update_record(perch_.id, [](PerchRecord& record) { record.pid = current_pid(); });
  } catch (const std::exception& error) {
    ctx_.err << "corvel: cannot record this poll in the perch record (" << error.what()
             << "); handing out messages all the same\n";
  }
}

int PollSession::finish_on_request() const {
  ctx_.err << "corvel: the poll of " << perch_.id.str() << " ended on request\n";
  return EXIT_OK;
}

// Hands out every waiting message in order of arrival, once one of them is not deferred.
Pass PollSession::hand_out() {
  const auto pending = pending_messages(perch_, ctx_.err, Unreadable::set_aside);
  Pass pass;
  if (!due_for_hand_out(pending)) return pass;
  for (const auto& message : pending) {
    if (termination_requested() || !owner_->intact()) break;
    switch (turn_of(perch_, message, *owner_)) {
      case Turn::this_message:
        break;
      case Turn::earlier_waiting:
        pass.look_again = true;
        return pass;
      case Turn::earlier_claimed:
        // Its poll may have ended; if not, the next look (woken or half a second on) tries again.
        pass.look_again = recover_abandoned(perch_) > 0;
        return pass;
    }
    switch (hand_out_one(message)) {
      case HandOut::done:
        ++pass.handed_out;
        break;
      case HandOut::skipped:
        break;
      case HandOut::interrupted:
        pass.interrupted = true;
        return pass;
    }
  }
  return pass;
}

// Claim first, then print, then let go: a message is never lost, and a message that another
// poll claimed is never printed twice. A reader that takes nothing does not keep the poll from
// ending when it is asked to or its perch is stopped; the message then waits for the next poll.
HandOut PollSession::hand_out_one(const PendingMessage& pending) {
  const auto claimed = claim_message(perch_, pending, *owner_);
  if (!claimed) return HandOut::skipped;
  const auto stored = read_file(claimed->path, MAX_BODY_BYTES + 4096);
  const auto message = stored ? decode_message(*stored) : std::nullopt;
  if (!message) {
    release_claim(perch_, *claimed);
    return HandOut::skipped;
  }
  const auto written = ctx_.out.write_unless(
      format_delivery(*message), [this] { return termination_requested() || stopped(); });
  if (written != Output::Result::written) {
    release_claim(perch_, *claimed);
    if (written == Output::Result::given_up) return HandOut::interrupted;
    throw CommandError(EXIT_NOT_DONE,
                       "cannot write to standard output; the message stays in the inbox");
  }
  finish_message(perch_, *claimed, *Identity::parse(message->header.from), ctx_.err);
  return HandOut::done;
}

}  // namespace

int cmd_poll(const Invocation& call) {
  const Identity id = require_identity(call.args.at(0));
  const Store store = open_store(call.ctx);
  if (call.has("--setup")) {
    const auto old = store.is_ready(id) ? store.read_record(id) : std::nullopt;
    PerchRecord record = old.value_or(PerchRecord{});
    record.corvel_id = id.str();
    record.pid = current_pid();
    record.started = utc_timestamp();
    if (const auto session = call.ctx.env(SESSION_VARIABLE); session && !session->empty()) {
      record.session_id = *session;
    }
    store.setup(id, record);
  } else {
    require_ready(store, call.ctx, id);
  }
  if (call.ctx.own_termination) watch_termination_requests();
  try {
    return PollSession(store, id, call.ctx, call.has("--once"), call.has("--setup")).run();
  } catch (const std::system_error& error) {
    throw CommandError(EXIT_NOT_DONE, std::string("the poll failed: ") + error.what());
  }
}

}  // namespace corvel

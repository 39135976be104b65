// Claims: how a poll takes a message out of the inbox to hand it out, who owns each claim,
// and how the claims of ended polls go back to the inbox in order.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "identity.h"
#include "inbox.h"
#include "platform/owner_hold.h"
#include "store.h"

namespace corvel {

// The identity under which one poll claims messages. Its token is never used by any other
// process (a process number and 64 random bits), and its owner file "claimed/TOKEN.owner" stays
// held for as long as the poll lives; the system ends the hold however the poll ends. A claim
// whose owner file can be taken by someone else, or is gone, was therefore abandoned, even when
// the poll's process number now belongs to another process.
class ClaimOwner {
 public:
  // A fresh owner for this process. The file is held under a temporary name first and only
  // then given its owner name, so no other process ever sees it free while we live.
  explicit ClaimOwner(const PerchPaths& perch);
  ClaimOwner(const ClaimOwner&) = delete;
  ClaimOwner& operator=(const ClaimOwner&) = delete;
  // Removes the owner file, unless claims of this owner remain (they are then recovered as
  // abandoned once this process has ended).
  ~ClaimOwner();

  const std::string& token() const { return token_; }

  // False once the owner file is gone: corvel never removes the file of a running poll, so the
  // perch is being removed, and claims made now would count as abandoned at once.
  bool intact() const;

 private:
  std::filesystem::path claimed_dir_;
  std::string token_;
  std::filesystem::path file_;
  OwnerHold hold_;
};

// A message taken out of the inbox by this process, about to be handed out.
struct ClaimedMessage {
  std::string name;  // its name in the inbox
  std::filesystem::path path;
};

// Takes the message out of the inbox (one rename into claimed/) so that no other poll hands it
// out; nothing when another poll took it first.
std::optional<ClaimedMessage> claim_message(const PerchPaths& perch, const PendingMessage& pending,
                                            const ClaimOwner& owner);

// Whose turn it is to be handed out, seen from one waiting message.
enum class Turn {
  this_message,     // no earlier message waits or is being handed out by another poll
  earlier_waiting,  // an earlier message waits in the inbox (returned since the last look)
  earlier_claimed,  // another poll is handing out an earlier message right now
};

// Polls hand messages out strictly in order of arrival, across all polls of the perch: before
// claiming a message, a poll makes sure that it is the earliest one still to go out. So even a
// message whose poll was killed goes out before every later one.
Turn turn_of(const PerchPaths& perch, const PendingMessage& pending, const ClaimOwner& owner);

// After the message was handed out: keeps it as the latest message from its sender (the one a
// reply answers), which also ends the claim. When it cannot be kept there, the claim is deleted
// all the same (with a warning), since a message that was handed out must never come back.
void finish_message(const PerchPaths& perch, const ClaimedMessage& claimed, const Identity& sender,
                    std::ostream& warnings);

// Puts a claimed message back into the inbox under its original name, in one rename.
void release_claim(const PerchPaths& perch, const ClaimedMessage& claimed);

// Returns the messages claimed by polls that have ended to the inbox, each in one rename, and
// removes the files those polls and ended writers left behind. Any number of polls may do this
// at once: a claim that another one returned first is simply gone. Gives the number of
// messages this call returned.
int recover_abandoned(const PerchPaths& perch);

}  // namespace corvel

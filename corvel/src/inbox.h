#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "message.h"
#include "store.h"

namespace corvel {

// Largest message body accepted.
inline constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

enum class CommitOutcome { committed, no_perch };

// Commits a message to the perch's inbox: written to a temporary file in the inbox, then given
// its final name in one atomic step while the perch's lock is held. Names carry a number that
// grows with every commit, so sorting them gives the order of arrival across all senders.
// Polls are not woken here. Gives no_perch when the perch is not set up.
CommitOutcome commit_message(const Store& store, const Identity& target,
                             const MessageHeader& header, std::string_view body);

// A message waiting in an inbox.
struct PendingMessage {
  std::string name;  // "NNNNNNNNNNNNNNNNNNNN.msg", the arrival number first
  std::filesystem::path path;
  MessageHeader header;
};

// The waiting messages in order of arrival. Files that cannot be read as messages are moved to
// the perch's rejected directory (with a warning) instead of blocking the inbox.
std::vector<PendingMessage> pending_messages(const PerchPaths& perch, std::ostream& warnings);

// True when the waiting messages are due to be handed out: at least one of them is not deferred.
bool due_for_hand_out(const std::vector<PendingMessage>& pending);

// A message taken out of the inbox by this process, about to be handed out.
struct ClaimedMessage {
  std::string name;
  std::filesystem::path path;
};

// Takes the message out of the inbox so that no other poll hands it out; nothing when another
// poll took it first.
std::optional<ClaimedMessage> claim_message(const PerchPaths& perch, const PendingMessage& pending);

// After the message was handed out: keeps it as the latest message from its sender (the one a
// reply answers) and so removes it from the claimed messages.
void finish_message(const PerchPaths& perch, const ClaimedMessage& claimed, const Identity& sender);

// Puts a claimed message back into the inbox, under its original name.
void release_claim(const PerchPaths& perch, const ClaimedMessage& claimed);

// Returns the messages claimed by processes that have ended to the inbox and removes their
// temporary files. Gives the number of messages returned.
int recover_abandoned(const PerchPaths& perch);

// The latest message the perch received from sender: still waiting, or already handed out.
std::optional<MessageHeader> latest_from(const PerchPaths& perch, const Identity& sender,
                                         std::ostream& warnings);

}  // namespace corvel

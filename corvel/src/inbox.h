// A perch's inbox: committing messages, listing those waiting, filing handed-out ones.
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
inline constexpr std::size_t MAX_BODY_BYTES = 16 * 1024 * 1024;

enum class CommitOutcome { committed, no_perch };

// Commits a message to the perch's inbox: written to a temporary file in the inbox, then given
// its final name in one atomic step while the perch's lock is held. Names carry a number above
// those of every waiting or claimed message (whatever the stored counter says), so sorting them
// gives the order of arrival across all senders. Polls are not woken here. Gives no_perch when
// the perch is not set up.
CommitOutcome commit_message(const Store& store, const Identity& target,
                             const MessageHeader& header, std::string_view body);

// A message waiting in an inbox.
struct PendingMessage {
  std::string name;  // "NNNNNNNNNNNNNNNNNNNN.msg", the arrival number first
  std::filesystem::path path;
  MessageHeader header;
};

// What to do with inbox files that have a message's name but cannot be read as one.
enum class Unreadable {
  skip,       // leave them where they are (for commands that only look)
  set_aside,  // move them to the perch's rejected directory, with a warning
};

// The waiting messages in order of arrival.
std::vector<PendingMessage> pending_messages(const PerchPaths& perch, std::ostream& warnings,
                                             Unreadable unreadable = Unreadable::skip);

// True when the waiting messages are due to be handed out: at least one of them is not deferred.
bool due_for_hand_out(const std::vector<PendingMessage>& pending);

// The latest message the perch received from sender: still waiting, or already handed out.
std::optional<MessageHeader> latest_from(const PerchPaths& perch, const Identity& sender,
                                         std::ostream& warnings);

}  // namespace corvel

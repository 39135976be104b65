// File names of committed and claimed messages, which carry the arrival number and the owner.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "identity.h"

namespace corvel {

// Committed messages are named "NNNNNNNNNNNNNNNNNNNN.msg": their arrival number in 20 digits,
// so that sorting the names gives the order of arrival.
std::string message_name(std::uint64_t number);

// The arrival number of a message name; nothing for other names.
std::optional<std::uint64_t> message_number(std::string_view name);

// A claimed message is named "NAME.OWNER": the message's own name and the claiming poll.
struct ClaimName {
  std::string message;  // the name it had (and gets again) in the inbox
  std::string owner;    // the claiming poll's owner token (a bare process number for old claims)
};

// The parts of a claimed message's name; nothing for other names.
std::optional<ClaimName> split_claim_name(std::string_view name);

// The names of the entries of dir; none when it does not exist. Throws StoreError when it cannot
// be read.
std::vector<std::string> names_in(const std::filesystem::path& dir);

// The file name under received/ of the latest message from sender. Names without capitals are
// their own file names; in others each capital becomes '^' and the small letter ('Bob' is
// '^bob'), so that senders whose names differ only in letter case never share a file where
// the file system ignores case (Windows), while the names of older stores stay valid.
std::string received_name(const Identity& sender);

}  // namespace corvel

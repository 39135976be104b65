// File names of committed and claimed messages, which carry the arrival number and the owner.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The names of the entries of dir (none when it cannot be read).
std::vector<std::string> names_in(const std::filesystem::path& dir);

}  // namespace corvel

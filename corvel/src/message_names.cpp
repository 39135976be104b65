/*
 * Builds and takes apart the file names that carry a message's arrival number, its claiming owner
 * or its sender. split_claim_name relies on message_number to check the inner name, so both accept
 * the same message names.
 */
#include "message_names.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "files.h"

namespace corvel {
namespace {

// Enough for the largest 64-bit number, so every padded name has the same length and text order
// equals number order.
constexpr std::size_t NUMBER_DIGITS = 20;
constexpr std::string_view MESSAGE_SUFFIX = ".msg";

bool is_owner_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
  });
}

}  // namespace

std::string message_name(std::uint64_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%020llu", static_cast<unsigned long long>(number));
  return text + std::string(MESSAGE_SUFFIX);
}

std::optional<std::uint64_t> message_number(std::string_view name) {
  if (name.size() != NUMBER_DIGITS + MESSAGE_SUFFIX.size() || !name.ends_with(MESSAGE_SUFFIX)) {
    return std::nullopt;
  }
  std::uint64_t number = 0;
  const char* end = name.data() + NUMBER_DIGITS;
  const auto result = std::from_chars(name.data(), end, number);
  // A letter among the digits stops from_chars before end, and twenty nines overflow; both are
  // refused.
  if (result.ec != std::errc{} || result.ptr != end) return std::nullopt;
  return number;
}

std::optional<ClaimName> split_claim_name(std::string_view name) {
  // The last dot is the separator because the message name has one of its own:
  // "00000000000000000007.msg.41-a" gives owner "41-a". A plain message name splits before "msg"
  // and then fails the number check.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  ClaimName claim{std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
  if (!message_number(claim.message) || !is_owner_token(claim.owner)) return std::nullopt;
  return claim;
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (auto& entry : folder_entries(dir)) names.push_back(std::move(entry.name));
  return names;
}

std::string received_name(const Identity& sender) {
  std::string name;
  for (const char c : sender.str()) {
    if (c >= 'A' && c <= 'Z') {
      // Identities cannot contain '^', so the marked form never equals another sender's name.
      name += '^';
      name += static_cast<char>(c - 'A' + 'a');
    } else {
      name += c;
    }
  }
  return name;
}

}  // namespace corvel

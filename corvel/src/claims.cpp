/*
 * Each message moves between folders by a single rename, so the folder it lies in tells its state:
 * waiting in the inbox, claimed by a poll, or kept as received. A claim's file name carries its
 * owner's token, and that token leads to an owner file whose hold shows whether the poll still
 * lives. A poll first builds its ClaimOwner, asks turn_of, then claims, and ends each claim by
 * finishing or releasing it. Recovery reads the same names from any process and returns claims
 * whose owner has ended.
 */
#include "claims.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <system_error>

#include "base/utf8_path.h"
#include "files.h"
#include "message.h"
#include "message_names.h"
#include "platform/atomic_file.h"
#include "platform/process.h"
#include "random_id.h"

namespace corvel {
namespace {

constexpr std::string_view OWNER_SUFFIX = ".owner";

std::filesystem::path owner_file(const std::filesystem::path& claimed_dir, std::string_view token) {
  return claimed_dir / base::path_from_utf8(std::string(token) + std::string(OWNER_SUFFIX));
}

// The dash matters: check_owner takes a token made of digits alone for an old process number, so
// "4711" and "4711-" followed by random text go down different paths.
std::string new_token() {
  return std::to_string(current_pid()) + "-" + random_hex_id();
}

OwnerHold publish_held_owner(const std::filesystem::path& claimed_dir, const std::string& token) {
  make_folders(claimed_dir);
  const auto temp = claimed_dir / base::path_from_utf8(std::string(TEMP_PREFIX) + token);
  OwnerHold hold = OwnerHold::create(temp, token);
  try {
    rename_replace(temp, owner_file(claimed_dir, token));
  } catch (...) {
    remove_quietly(temp);
    throw;
  }
  return hold;
}

// What is known about the poll behind a claim.
struct OwnerCheck {
  // True without a proof when an old-style process is dead or the owner file is gone.
  bool ended = false;
  std::optional<OwnerHold> proof;  // its owner file, held by us
};

OwnerCheck check_owner(const std::filesystem::path& claimed_dir, const std::string& token) {
  if (std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // Claims made before owners had files name only a process number.
    Pid pid = 0;
    // On an empty or too large number from_chars leaves pid at 0.
    std::from_chars(token.data(), token.data() + token.size(), pid);
    return OwnerCheck{!process_alive(pid), std::nullopt};
  }
  const auto file = owner_file(claimed_dir, token);
  // A hold we can take means its poll has ended. It travels back in the result, so the file stays
  // held by us until the OwnerCheck goes away.
  if (auto hold = OwnerHold::try_take(file, token)) return OwnerCheck{true, std::move(hold)};
  return OwnerCheck{!has_file(file), std::nullopt};  // no file: its poll ended long ago
}

bool claimed_by(const std::filesystem::path& claimed_dir, const std::string& token) {
  for (const auto& name : names_in(claimed_dir)) {
    const auto claim = split_claim_name(name);
    if (claim && claim->owner == token) return true;
  }
  return false;
}

}  // namespace

// Members are initialized in the order the class declares them, and each one here uses those
// before it; moving token_ or file_ in the header would break this.
ClaimOwner::ClaimOwner(const PerchPaths& perch)
    : claimed_dir_(perch.claimed),
      token_(new_token()),
      file_(owner_file(claimed_dir_, token_)),
      hold_(publish_held_owner(claimed_dir_, token_)) {}

bool ClaimOwner::intact() const {
  return has_file(file_);
}

ClaimOwner::~ClaimOwner() {
  // hold_ is destroyed only after this body, so the file is removed while it is still held.
  if (!claimed_by(claimed_dir_, token_)) remove_quietly(file_);
}

std::optional<ClaimedMessage> claim_message(const PerchPaths& perch, const PendingMessage& pending,
                                            const ClaimOwner& owner) {
  // The token is part of the new name, so the rename that takes the message also records who has
  // it; no claim exists without an owner.
  ClaimedMessage claimed{pending.name,
                         perch.claimed / base::path_from_utf8(pending.name + "." + owner.token())};
  if (!rename_replace(pending.path, claimed.path)) return std::nullopt;
  return claimed;
}

Turn turn_of(const PerchPaths& perch, const PendingMessage& pending, const ClaimOwner& owner) {
  const std::uint64_t number = *message_number(pending.name);
  // Claims are looked at before the inbox, so one released between the two looks is still found
  // there. For message 7, another owner's claim on 5 gives earlier_claimed, a readable 6 in the
  // inbox gives earlier_waiting, and 7 itself or 9 is passed over.
  for (const auto& name : names_in(perch.claimed)) {
    const auto claim = split_claim_name(name);
    if (claim && claim->owner != owner.token() && *message_number(claim->message) < number) {
      return Turn::earlier_claimed;
    }
  }
  for (const auto& name : names_in(perch.inbox)) {
    const auto other = message_number(name);
    if (!other || *other >= number) continue;
    // Only a readable message counts: a file that is none must not hold the others up.
    const auto start = read_file(perch.inbox / base::path_from_utf8(name), 4096);
    if (start && decode_message(*start)) return Turn::earlier_waiting;
  }
  return Turn::this_message;
}

void finish_message(const PerchPaths& perch, const ClaimedMessage& claimed, const Identity& sender,
                    std::ostream& warnings) {
  const auto kept = perch.received / base::path_from_utf8(received_name(sender));
  try {
    make_folders(perch.received);
    // The name depends on the sender alone, so this replaces the message kept from that sender
    // before.
    if (rename_replace(claimed.path, kept)) return;
  } catch (const std::exception& error) {
    warnings << "corvel: cannot keep the message from " << sender.str() << " as "
             << base::utf8_from_path(kept) << " (" << error.what()
             << "); a reply will answer an earlier message\n";
  }
  remove_quietly(claimed.path);
}

void release_claim(const PerchPaths& perch, const ClaimedMessage& claimed) {
  // Arrival numbers are never given twice while a message holds one, so nothing is replaced.
  rename_replace(claimed.path, perch.inbox / base::path_from_utf8(claimed.name));
}

int recover_abandoned(const PerchPaths& perch) {
  int recovered = 0;
  // Each token is checked once, since a second check would run into the hold the first one took.
  // The map keeps those holds until the function returns, so the second loop still has its proofs.
  std::map<std::string, OwnerCheck> owners;
  const auto names = names_in(perch.claimed);
  for (const auto& name : names) {
    const auto claim = split_claim_name(name);
    if (!claim) continue;
    auto known = owners.find(claim->owner);
    if (known == owners.end()) {
      known = owners.emplace(claim->owner, check_owner(perch.claimed, claim->owner)).first;
    }
    if (!known->second.ended) continue;
    // One rename, and harmless when it fails: another poll returned the claim first.
    if (rename_replace(perch.claimed / base::path_from_utf8(name),
                       perch.inbox / base::path_from_utf8(claim->message))) {
      ++recovered;
    }
  }
  // Owner files of ended polls, with or without claims: only a hold we took proves the end.
  for (const auto& name : names) {
    if (!name.ends_with(OWNER_SUFFIX)) continue;
    // "4711-ab.owner" gives the token "4711-ab".
    const std::string token = name.substr(0, name.size() - OWNER_SUFFIX.size());
    auto known = owners.find(token);
    if (known == owners.end())
      known = owners.emplace(token, check_owner(perch.claimed, token)).first;
    if (known->second.proof) remove_quietly(perch.claimed / base::path_from_utf8(name));
  }
  for (const auto& dir : {perch.dir, perch.inbox, perch.claimed, perch.listeners}) {
    remove_stale_temporaries(dir);
  }
  return recovered;
}

}  // namespace corvel

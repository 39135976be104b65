#include "inbox.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "base/utf8_path.h"
#include "files.h"
#include "message_names.h"
#include "platform/atomic_file.h"

namespace corvel {
namespace {

constexpr std::size_t HEADER_LIMIT = 4096;
// Numbers stay far below the end of their type, so that the next one never wraps around.
constexpr std::uint64_t NUMBER_LIMIT = 10'000'000'000'000'000'000ULL;

// One more than the highest number of a waiting or claimed message. Claims are listed before
// the inbox: a claim returned meanwhile is then seen in one of the two places.
std::uint64_t next_number_from_files(const PerchPaths& perch) {
  std::uint64_t highest = 0;
  for (const auto& name : names_in(perch.claimed)) {
    if (const auto claim = split_claim_name(name)) {
      highest = std::max(highest, *message_number(claim->message));
    }
  }
  for (const auto& name : names_in(perch.inbox)) {
    if (const auto number = message_number(name)) highest = std::max(highest, *number);
  }
  return std::min(highest, NUMBER_LIMIT - 1) + 1;
}

// The stored counter keeps numbers growing after messages were handed out; the files keep a
// damaged counter from putting a new message before older ones.
std::uint64_t next_number(const LockedFile& lock, const PerchPaths& perch) {
  const std::string text = lock.read_all();
  std::uint64_t counted = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), counted);
  if (result.ec != std::errc{} || counted >= NUMBER_LIMIT) counted = 0;
  const std::uint64_t number = std::max(counted, next_number_from_files(perch));
  if (number >= NUMBER_LIMIT) {
    throw std::system_error(std::make_error_code(std::errc::value_too_large),
                            "the inbox of " + perch.id.str() + " has no arrival numbers left");
  }
  return number;
}

// Publishes the temporary file under the next free number; the lock is held.
void publish(const LockedFile& lock, const PerchPaths& perch, const std::filesystem::path& temp) {
  std::uint64_t number = next_number(lock, perch);
  while (!rename_no_replace(temp, perch.inbox / message_name(number))) {
    // Taken by a file that appeared since the look: continue after every file there is.
    number = next_number(lock, perch);
  }
  lock.replace_all(std::to_string(number + 1));
}

void reject(const PerchPaths& perch, const std::string& name, std::ostream& warnings) {
  try {
    make_folders(perch.rejected);
    rename_replace(perch.inbox / name, perch.rejected / name);
  } catch (const std::exception&) {
    // Left in the inbox, where it holds nothing up: the next poll tries again.
  }
  warnings << "corvel: " << name << " in the inbox of " << perch.id.str()
           << " is not a message; moved it to " << base::utf8_from_path(perch.rejected) << "\n";
}

}  // namespace

CommitOutcome commit_message(const Store& store, const Identity& target,
                             const MessageHeader& header, std::string_view body) {
  const PerchPaths perch = store.perch(target);
  if (!store.is_ready(target)) return CommitOutcome::no_perch;
  make_folders(perch.inbox);
  const auto temp = create_unique_file(perch.inbox, TEMP_PREFIX, encode_message(header, body));
  try {
    const auto held = store.lock(perch);
    // The perch may have been stopped since the first look; its lock decides.
    if (!held || !store.is_ready(target)) {
      remove_quietly(temp);
      return CommitOutcome::no_perch;
    }
    publish(*held, perch, temp);
  } catch (...) {
    remove_quietly(temp);
    throw;
  }
  return CommitOutcome::committed;
}

std::vector<PendingMessage> pending_messages(const PerchPaths& perch, std::ostream& warnings,
                                             Unreadable unreadable) {
  std::vector<std::string> names = names_in(perch.inbox);
  std::erase_if(names, [](const std::string& name) { return !message_number(name); });
  std::sort(names.begin(), names.end());
  std::vector<PendingMessage> pending;
  for (auto& name : names) {
    const auto path = perch.inbox / name;
    const auto start = read_file(path, HEADER_LIMIT);
    if (!start) continue;  // claimed by another poll in the meantime
    auto message = decode_message(*start);
    if (!message) {
      if (unreadable == Unreadable::set_aside) reject(perch, name, warnings);
      continue;
    }
    pending.push_back(PendingMessage{std::move(name), path, std::move(message->header)});
  }
  return pending;
}

bool due_for_hand_out(const std::vector<PendingMessage>& pending) {
  return std::any_of(pending.begin(), pending.end(),
                     [](const PendingMessage& message) { return !message.header.deferred; });
}

std::optional<MessageHeader> latest_from(const PerchPaths& perch, const Identity& sender,
                                         std::ostream& warnings) {
  const auto pending = pending_messages(perch, warnings);
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    if (it->header.from == sender.str()) return it->header;
  }
  // Older stores kept it under the sender's name as it is. Where letter case is ignored that
  // name can reach another sender's file, so only a message from this sender counts.
  for (const auto& name : {received_name(sender), sender.str()}) {
    const auto start = read_file(perch.received / base::path_from_utf8(name), HEADER_LIMIT);
    auto message = start ? decode_message(*start) : std::nullopt;
    if (message && message->header.from == sender.str()) return message->header;
  }
  return std::nullopt;
}

}  // namespace corvel

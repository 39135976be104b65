#include "inbox.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "files.h"
#include "platform/atomic_file.h"
#include "platform/process.h"
#include "text.h"
#include "utf8_path.h"

namespace corvel {
namespace {

constexpr std::size_t kNumberDigits = 20;
constexpr std::string_view kSuffix = ".msg";
constexpr std::size_t kHeaderLimit = 4096;

std::string message_name(std::uint64_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%020llu", static_cast<unsigned long long>(number));
  return text + std::string(kSuffix);
}

// The arrival number of a message name, or nothing for other names.
std::optional<std::uint64_t> message_number(std::string_view name) {
  if (name.size() != kNumberDigits + kSuffix.size() || !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  std::uint64_t number = 0;
  const char* end = name.data() + kNumberDigits;
  const auto result = std::from_chars(name.data(), end, number);
  if (result.ec != std::errc{} || result.ptr != end) return std::nullopt;
  return number;
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(utf8_from_path(it->path().filename()));
  }
  return names;
}

// Claimed files are named after the message and the claiming process: "NAME.PID".
std::optional<std::pair<std::string, platform::Pid>> split_claim(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  platform::Pid pid = 0;
  const std::string_view digits = name.substr(dot + 1);
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (result.ec != std::errc{} || result.ptr != digits.data() + digits.size()) {
    return std::nullopt;
  }
  const std::string original(name.substr(0, dot));
  if (!message_number(original)) return std::nullopt;
  return std::make_pair(original, pid);
}

// One more than the highest number in use, found by looking at the files themselves.
std::uint64_t next_number_from_files(const PerchPaths& perch) {
  std::uint64_t highest = 0;
  for (const auto& name : names_in(perch.inbox)) {
    if (const auto number = message_number(name)) highest = std::max(highest, *number);
  }
  for (const auto& name : names_in(perch.claimed)) {
    if (const auto claim = split_claim(name)) {
      highest = std::max(highest, *message_number(claim->first));
    }
  }
  return highest + 1;
}

std::uint64_t next_number(const platform::LockedFile& lock, const PerchPaths& perch) {
  const std::string text = lock.read_all();
  std::uint64_t number = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
  if (result.ec == std::errc{} && number > 0) return number;
  return next_number_from_files(perch);
}

// Publishes the temporary file under the next free number; the lock is held.
void publish(const platform::LockedFile& lock, const PerchPaths& perch,
             const std::filesystem::path& temp) {
  std::uint64_t number = next_number(lock, perch);
  while (!platform::rename_no_replace(temp, perch.inbox / message_name(number))) {
    // The counter fell behind the files (it was lost or reset): continue after the files.
    number = std::max(number + 1, next_number_from_files(perch));
  }
  lock.replace_all(std::to_string(number + 1));
}

void reject(const PerchPaths& perch, const std::string& name, std::ostream& warnings) {
  std::error_code error;
  std::filesystem::create_directories(perch.rejected, error);
  std::filesystem::rename(perch.inbox / name, perch.rejected / name, error);
  warnings << "corvel: " << name << " in the inbox of " << perch.id.str()
           << " is not a message; moved it to " << utf8_from_path(perch.rejected) << "\n";
}

}  // namespace

CommitOutcome commit_message(const Store& store, const Identity& target,
                             const MessageHeader& header, std::string_view body) {
  const PerchPaths perch = store.perch(target);
  if (!store.is_ready(target)) return CommitOutcome::no_perch;
  std::filesystem::create_directories(perch.inbox);
  const auto temp =
      platform::create_unique_file(perch.inbox, kTempPrefix, encode_message(header, body));
  try {
    const auto held = store.lock(perch);
    // The perch may have been stopped since the first look; its lock decides.
    if (!held || !store.is_ready(target)) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return CommitOutcome::no_perch;
    }
    publish(*held, perch, temp);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw;
  }
  return CommitOutcome::committed;
}

std::vector<PendingMessage> pending_messages(const PerchPaths& perch, std::ostream& warnings) {
  std::vector<std::string> names = names_in(perch.inbox);
  std::erase_if(names, [](const std::string& name) { return !message_number(name); });
  std::sort(names.begin(), names.end());
  std::vector<PendingMessage> pending;
  for (auto& name : names) {
    const auto path = perch.inbox / name;
    const auto start = read_file(path, kHeaderLimit);
    if (!start) continue;  // claimed by another poll in the meantime
    auto message = decode_message(*start);
    if (!message) {
      reject(perch, name, warnings);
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

std::optional<ClaimedMessage> claim_message(const PerchPaths& perch,
                                            const PendingMessage& pending) {
  std::filesystem::create_directories(perch.claimed);
  ClaimedMessage claimed{
      pending.name, perch.claimed / (pending.name + "." + std::to_string(platform::current_pid()))};
  if (!platform::rename_replace(pending.path, claimed.path)) return std::nullopt;
  return claimed;
}

void finish_message(const PerchPaths& perch, const ClaimedMessage& claimed,
                    const Identity& sender) {
  std::filesystem::create_directories(perch.received);
  if (!platform::rename_replace(claimed.path, perch.received / sender.str())) {
    std::error_code ignored;
    std::filesystem::remove(claimed.path, ignored);
  }
}

void release_claim(const PerchPaths& perch, const ClaimedMessage& claimed) {
  platform::rename_no_replace(claimed.path, perch.inbox / claimed.name);
}

int recover_abandoned(const PerchPaths& perch) {
  int recovered = 0;
  for (const auto& name : names_in(perch.claimed)) {
    const auto claim = split_claim(name);
    if (!claim || platform::process_alive(claim->second)) continue;
    if (platform::rename_no_replace(perch.claimed / name, perch.inbox / claim->first)) {
      ++recovered;
    }
  }
  for (const auto& name : names_in(perch.inbox)) {
    if (!name.starts_with(kTempPrefix)) continue;
    // Temporary names are ".tmp-PID-..."; those of running processes may be about to commit.
    platform::Pid pid = 0;
    const std::string_view rest = std::string_view(name).substr(kTempPrefix.size());
    std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (pid > 0 && !platform::process_alive(pid)) {
      std::error_code ignored;
      std::filesystem::remove(perch.inbox / path_from_utf8(name), ignored);
    }
  }
  return recovered;
}

std::optional<MessageHeader> latest_from(const PerchPaths& perch, const Identity& sender,
                                         std::ostream& warnings) {
  const auto pending = pending_messages(perch, warnings);
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    if (it->header.from == sender.str()) return it->header;
  }
  const auto start = read_file(perch.received / sender.str(), kHeaderLimit);
  if (!start) return std::nullopt;
  auto message = decode_message(*start);
  if (!message) return std::nullopt;
  return message->header;
}

}  // namespace corvel

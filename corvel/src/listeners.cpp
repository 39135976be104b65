/*
 * Records each waiting poll as an empty file whose name carries its process id and port, and
 * reaches polls through those names alone. Waking, ending and cleaning up all start from
 * list_listeners. Files whose names do not parse are passed over there, so none of these steps
 * wakes or removes them.
 */
#include "listeners.h"

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "base/utf8_path.h"
#include "files.h"
#include "platform/wake.h"

namespace corvel {
namespace {

constexpr std::string_view LISTENER_PREFIX = "poll-";

template <typename Number>
bool parse_number(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // from_chars stops quietly at the first character that does not fit, so "80x" would pass as 80
  // without the test on ptr. Values too large for Number, such as port 70000, fail through ec.
  return !text.empty() && result.ec == std::errc{} && result.ptr == end;
}

// Registration names are "poll-PID-PORT", so that a sender learns every port from one listing.
std::optional<ListenerEntry> parse_entry(const std::filesystem::path& file) {
  const std::string name = base::utf8_from_path(file.filename());
  if (!name.starts_with(LISTENER_PREFIX)) return std::nullopt;
  const std::string_view rest = std::string_view(name).substr(LISTENER_PREFIX.size());
  // The first dash ends the process id: "poll-412-5001" gives pid 412 and port 5001. A further
  // dash would land in the port text and fail there.
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  ListenerEntry entry;
  entry.file = file;
  if (!parse_number(rest.substr(0, dash), entry.pid) ||
      !parse_number(rest.substr(dash + 1), entry.port) || entry.port == 0) {
    return std::nullopt;
  }
  return entry;
}

// Ports of polls that have ended are skipped: another program may listen there by now.
void wake(const std::vector<ListenerEntry>& entries) {
  std::vector<std::uint16_t> ports;
  for (const auto& entry : entries) {
    if (process_alive(entry.pid)) ports.push_back(entry.port);
  }
  send_wakes(ports);
}

}  // namespace

std::vector<ListenerEntry> list_listeners(const PerchPaths& perch) {
  std::vector<ListenerEntry> entries;
  for (const auto& found : folder_entries(perch.listeners)) {
    if (auto entry = parse_entry(perch.listeners / base::path_from_utf8(found.name))) {
      entries.push_back(std::move(*entry));
    }
  }
  return entries;
}

std::filesystem::path register_listener(const PerchPaths& perch, std::uint16_t port) {
  make_folders(perch.listeners);
  const auto file = perch.listeners / (std::string(LISTENER_PREFIX) +
                                       std::to_string(current_pid()) + "-" + std::to_string(port));
  write_file_atomic(file, "");
  return file;
}

void wake_listeners(const PerchPaths& perch) {
  wake(list_listeners(perch));
}

int end_listeners(const PerchPaths& perch) {
  const auto entries = list_listeners(perch);
  // The files go before the wake-up: a poll woken first could still find its registration and go
  // on waiting.
  for (const auto& entry : entries) remove_quietly(entry.file);
  wake(entries);
  // Counts registrations, including those of processes that have already ended and were not woken.
  return static_cast<int>(entries.size());
}

bool has_live_listener(const PerchPaths& perch) {
  for (const auto& entry : list_listeners(perch)) {
    if (process_alive(entry.pid)) return true;
  }
  return false;
}

void remove_dead_listeners(const PerchPaths& perch) {
  // The listing is complete before the loop starts, so removing files does not disturb a directory
  // walk.
  for (const auto& entry : list_listeners(perch)) {
    if (process_alive(entry.pid)) continue;
    remove_quietly(entry.file);
  }
}

}  // namespace corvel

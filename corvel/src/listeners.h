// The polls registered on a perch: registration, wake-ups, and ending them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/process.h"
#include "store.h"

namespace corvel {

// A poll waiting on a perch, as registered in the perch's listeners directory.
struct ListenerEntry {
  std::filesystem::path file;
  Pid pid = 0;
  std::uint16_t port = 0;
};

// Every registered poll of the perch.
std::vector<ListenerEntry> list_listeners(const PerchPaths& perch);

// Registers the calling process as a poll waiting on port; returns its registration file. While
// the file exists the poll keeps running; removing it tells the poll to end.
std::filesystem::path register_listener(const PerchPaths& perch, std::uint16_t port);

// Wakes every registered poll of the perch (after a message was committed).
void wake_listeners(const PerchPaths& perch);

// Removes every registration and wakes the polls, which then end. Returns how many there were.
int end_listeners(const PerchPaths& perch);

// True when a registered poll of the perch is still running.
bool has_live_listener(const PerchPaths& perch);

// Removes registrations left behind by polls that no longer run.
void remove_dead_listeners(const PerchPaths& perch);

}  // namespace corvel

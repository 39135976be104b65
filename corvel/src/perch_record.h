// A perch's record (info.json): who holds the perch, since when, in which session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

// What a perch's info.json says about it.
struct PerchRecord {
  std::string corvel_id;
  std::int64_t pid = 0;         // the process that holds the perch (its caller or a running poll)
  std::string mode = "listen";  // the perch receives messages
  std::string started;          // UTC time of the setup, "YYYY-MM-DDTHH:MM:SSZ"
  std::string session_id;       // the host session that owns the perch, or empty
  std::string state = "listener";  // "listener", or "working" for a worker perch

  bool is_worker() const { return state == "working"; }
};

inline constexpr std::string_view WORKER_STATE = "working";
inline constexpr std::string_view LISTENER_STATE = "listener";

// The record as a one-line JSON object with its members in a fixed order and no final newline.
std::string record_to_json(const PerchRecord& record);

// Reads a record; members that are missing or of the wrong type keep their defaults and unknown
// members are ignored. Nothing when text is not a JSON object.
std::optional<PerchRecord> record_from_json(std::string_view text);

}  // namespace corvel

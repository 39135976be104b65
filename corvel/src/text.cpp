/*
 * Small text helpers that share no state: quoting for messages, the current time, and random
 * identifiers. Each builds its result in a local string or a fixed buffer large enough for its
 * format.
 */
#include "text.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace corvel {

std::string display_quoted(std::string_view text) {
  std::string result = "'";
  for (const char c : text) {
    // As a plain char, a byte from 0x80 up may be negative, which would spoil the hexadecimal
    // output.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\\' && c != '\'') {
      result += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      result += escape;
    }
  }
  return result + "'";
}

std::string utc_timestamp() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  // What remains after midnight is split into fields: 3661 seconds become 01:01:01.
  const hh_mm_ss time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::string random_hex_id() {
  // Seeded once, on the first call, with one random_device draw in each 32-bit half.
  static std::mt19937_64 engine{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^
                                std::random_device{}()};
  char text[24];
  // Zero padding keeps the length fixed: 255 gives 00000000000000ff.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(engine()));
  return text;
}

}  // namespace corvel

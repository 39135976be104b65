// A compiled terminal description, read from the bytes of a terminal database file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

// Positions, in the standard order of the compiled tables, of the capabilities the runner looks
// up; the reader knows none of them and keeps every standard boolean, number and string. The
// database terminal uses colors, setaf and setab (how many colours setaf can select), and the
// first of sgr0, sgr and op to reset; the built-in mintty description also sets bold, which
// nothing writes. The reports see none of them, only the colours of a ColorTerminal.
inline constexpr std::size_t TERMINFO_COLORS = 13;  // number
inline constexpr std::size_t TERMINFO_BOLD = 27;    // strings
inline constexpr std::size_t TERMINFO_SGR0 = 39;
inline constexpr std::size_t TERMINFO_SGR = 131;
inline constexpr std::size_t TERMINFO_OP = 297;
inline constexpr std::size_t TERMINFO_SETAF = 359;
inline constexpr std::size_t TERMINFO_SETAB = 360;

// The magic numbers of the classic format (16-bit numbers) and the newer one (32-bit numbers).
inline constexpr std::uint16_t TERMINFO_MAGIC_16BIT = 0432;
inline constexpr std::uint16_t TERMINFO_MAGIC_32BIT = 01036;

// Files above this size are not terminal descriptions; they are not read whole.
inline constexpr std::size_t TERMINFO_MAX_FILE_SIZE = 32768;

struct TermInfo {
  std::vector<std::string> names;  // primary name first, then aliases
  std::vector<bool> booleans;
  std::vector<std::int32_t> numbers;                // negative: absent or cancelled
  std::vector<std::optional<std::string>> strings;  // nullopt: absent or cancelled

  // The number at `index`, or nullopt when the description lacks it.
  std::optional<std::int32_t> number(std::size_t index) const;
  // The string at `index`, or nullptr when the description lacks it.
  const std::string* string(std::size_t index) const;
};

// Reads the standard sections of a compiled description in either format. Truncated,
// oversized or inconsistent data gives nullopt; extended capabilities are not read.
std::optional<TermInfo> parse_terminfo(std::string_view bytes);

}  // namespace runner

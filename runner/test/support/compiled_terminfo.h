// Compiled terminal descriptions built byte by byte, so that tests can write database files
// without the terminal library's compiler and break each field of the format on purpose.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "term/terminfo.h"

namespace runner {

// Builds the bytes of a compiled description, so that each field of the format can be
// checked and broken on purpose.
struct Compiled {
  std::string names = "mr-test|a test terminal";
  std::vector<char> booleans = {1, 0, 1};
  std::vector<std::int32_t> numbers;
  std::vector<std::pair<std::size_t, std::string>> strings;  // index, value
  std::vector<std::size_t> cancelled;                        // string indexes marked -2
  bool wide = false;

  std::string bytes() const {
    std::string table;
    std::vector<std::int16_t> offsets;
    std::size_t count = 0;
    for (const auto& [index, value] : strings) count = std::max(count, index + 1);
    for (std::size_t index : cancelled) count = std::max(count, index + 1);
    offsets.assign(count, -1);
    for (std::size_t index : cancelled) offsets[index] = -2;
    for (const auto& [index, value] : strings) {
      offsets[index] = static_cast<std::int16_t>(table.size());
      table += value + '\0';
    }
    std::string out;
    auto put16 = [&](std::int32_t v) {
      out += static_cast<char>(v & 0xFF);
      out += static_cast<char>((v >> 8) & 0xFF);
    };
    put16(wide ? TERMINFO_MAGIC_32BIT : TERMINFO_MAGIC_16BIT);
    put16(static_cast<std::int32_t>(names.size() + 1));
    put16(static_cast<std::int32_t>(booleans.size()));
    put16(static_cast<std::int32_t>(numbers.size()));
    put16(static_cast<std::int32_t>(offsets.size()));
    put16(static_cast<std::int32_t>(table.size()));
    out += names + '\0';
    for (char flag : booleans) out += flag;
    if (out.size() % 2 != 0) out += '\0';
    for (std::int32_t n : numbers) {
      put16(n);
      if (wide) put16(n >> 16);
    }
    for (std::int16_t offset : offsets) put16(offset);
    return out + table;
  }
};

// An 8-colour description (0x10000 colours in the 32-bit format) with sgr0, setaf and setab.
inline Compiled color_entry(bool wide) {
  Compiled entry;
  entry.wide = wide;
  entry.numbers.assign(TERMINFO_COLORS + 1, -1);
  entry.numbers[TERMINFO_COLORS] = wide ? 0x10000 : 8;
  entry.strings = {{TERMINFO_SGR0, "\x1b[m"},
                   {TERMINFO_SETAF, "\x1b[3%p1%dm"},
                   {TERMINFO_SETAB, "\x1b[4%p1%dm"}};
  return entry;
}

}  // namespace runner

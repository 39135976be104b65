// The first pass over the command line: which options were given with which values, and the
// filters, before any value is interpreted.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/table.h"

namespace runner {

// Every use of every option, by table index, and the words that are filters.
struct ScannedWords {
  struct Uses {
    std::size_t count = 0;
    std::vector<std::string> values;  // one per use, for options that take a value
  };
  std::array<Uses, OPTION_COUNT> uses;
  std::vector<std::string> filters;

  const Uses& of(OptionId id) const { return uses[static_cast<std::size_t>(id)]; }
  bool given(OptionId id) const { return of(id).count > 0; }
  // The value of the option's (single) use, or nullopt when it was not given.
  std::optional<std::string> value(OptionId id) const;
};

// The result of scanning: the words, or the text of the first error met.
struct ScanResult {
  ScannedWords words;
  std::optional<std::string> error;
};

// Scans `words` (the program's name excluded): long options with an attached "=value",
// groups of short options, "--" ending option scanning, and every other word a filter.
ScanResult scan_words(std::span<const std::string> words);

// "Option '<name>' given more than once" for the first option, in table order, given more
// than once (--skip may repeat), or nullopt.
std::optional<std::string> duplicate_error(const ScannedWords& words);

}  // namespace runner

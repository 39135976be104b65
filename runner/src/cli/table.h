// The runner's command-line options: names, value hints and help descriptions, in the order
// the help lists them and duplicates are reported.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace runner {

// Every option, in table order; the hidden --nocapture comes last.
enum class OptionId {
  include_ignored,
  ignored,
  force_run_in_process,
  exclude_should_panic,
  test,
  bench,
  list,
  fail_fast,
  help,
  logfile,
  no_capture,
  test_threads,
  skip,
  quiet,
  exact,
  color,
  format,
  show_output,
  unstable,
  report_time,
  ensure_time,
  shuffle,
  shuffle_seed,
  nocapture,
};
inline constexpr std::size_t OPTION_COUNT = static_cast<std::size_t>(OptionId::nocapture) + 1;

// flag: no value; value: exactly one value; repeatable: one value per use, any number of uses.
enum class OptionArg { flag, value, repeatable };

struct OptionDef {
  OptionId id;
  char short_name;             // '\0': none
  std::string_view long_name;  // empty: none
  std::string_view hint;       // the value's placeholder in the help
  OptionArg arg;
  bool hidden;                   // accepted but never shown in the help
  std::string_view description;  // lines separated by '\n'; blank lines are dropped
};

// All options, in table order (index == OptionId).
std::span<const OptionDef> option_table();

// The option with this short letter or this long name, or nullptr.
const OptionDef* find_short_option(char letter);
const OptionDef* find_long_option(std::string_view name);

// The name duplicate errors use: the long name, or the short letter when there is none.
std::string_view option_display_name(const OptionDef& option);

}  // namespace runner

// Pieces of the failure texts that several checks lay out alike.
#pragma once

#include <string>
#include <string_view>

#include "runner/detail/text_ref.h"

namespace runner::detail {

inline std::string_view view(TextRef text) {
  return std::string_view(text.data(), text.size());
}

// A message or note as a failure shows it: its lines stay lines, and what could act on a
// terminal instead of showing (other control characters, DEL, C1 and bidirectional controls,
// bytes that are not UTF-8) shows as an escape. Escaping twice changes nothing more.
std::string shown_message(std::string_view text);

// `header`, ": " and the message when there is one, then the values' lines.
inline std::string labelled(std::string header, std::string_view message,
                            const std::string& values) {
  if (!message.empty()) header += ": " + shown_message(message);
  return header + "\n" + values;
}

}  // namespace runner::detail

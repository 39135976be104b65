// Pieces of the failure texts that several checks lay out alike.
#pragma once

#include <string>
#include <string_view>

#include "runner/detail/text_ref.h"

namespace runner::detail {

inline std::string_view view(TextRef text) {
  return std::string_view(text.data(), text.size());
}

// `header`, ": " and the message when there is one, then the values' lines.
inline std::string labelled(std::string header, std::string_view message,
                            const std::string& values) {
  if (!message.empty()) header += ": " + std::string(message);
  return header + "\n" + values;
}

}  // namespace runner::detail

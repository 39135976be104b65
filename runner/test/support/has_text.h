// Whether an output holds a piece of text, for tests that look for one line among many.
#pragma once

#include <string>

namespace runner_test {

inline bool has_text(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace runner_test

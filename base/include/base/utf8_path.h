// Paths and UTF-8 text. A path built from a narrow string is read in the platform's narrow
// encoding, which on Windows is the ANSI code page; these read and write UTF-8 everywhere.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace base {

// The path named by UTF-8 text.
inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The path as UTF-8 text, in the platform's own separators.
inline std::string utf8_from_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace base

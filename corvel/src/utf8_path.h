// Conversions between UTF-8 text and filesystem paths.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvel {

// Paths and text meet here. corvel's text is UTF-8 everywhere, but a path built from a narrow
// string is read in the platform's narrow encoding, which on Windows is the ANSI code page; so
// every conversion between text and paths goes through these two.

// The path named by UTF-8 text.
inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The path as UTF-8 text.
inline std::string utf8_from_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace corvel

// Paths as the operating system's own calls take them at any length.
#pragma once

#include <filesystem>

namespace base {

// The path to hand to the system's file calls. On Windows: absolute, with back slashes and the
// "\\?\" prefix (or "\\?\UNC\" for a share), which lifts the 260-character limit of the
// Win32 calls whatever the system's long-path setting. Elsewhere the path itself.
std::filesystem::path long_path(const std::filesystem::path& path);

}  // namespace base

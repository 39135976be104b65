// A whole-file write beyond the standard library's, failing with the system's own error.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/os_error.h"

namespace base {

// Creates or truncates `path` and writes exactly `bytes` to it.
std::optional<OsError> write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace base

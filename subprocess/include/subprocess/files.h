// The few file operations that tests need beyond the standard library: a fresh directory in the
// system's temporary directory and a whole-file write, both failing with the system's own error.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>

#include "subprocess/os_error.h"

namespace subprocess {

// Creates a new, uniquely named, empty directory inside the system's temporary directory, its
// name starting with `prefix`.
std::variant<std::filesystem::path, OsError> make_temp_dir(std::string_view prefix);

// Creates or truncates `path` and writes exactly `bytes` to it.
std::optional<OsError> write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace subprocess

// Making a link to a folder in the tests: a symbolic link on POSIX, a junction on Windows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvel::testing {

// Makes link lead to the folder target. Nothing on success, else why the system refused (the
// test then reports a skip).
std::optional<std::string> make_folder_link(const std::filesystem::path& target,
                                            const std::filesystem::path& link);

}  // namespace corvel::testing

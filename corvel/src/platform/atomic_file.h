// Creating files under unique temporary names and renaming them, with and without replacing.
#pragma once

#include <filesystem>
#include <string_view>

namespace corvel {

// Writes bytes to a new file in dir whose name starts with prefix and is unique; nothing that
// exists is ever replaced. Returns the path. Throws std::system_error on failure (and then
// leaves no file behind).
std::filesystem::path create_unique_file(const std::filesystem::path& dir, std::string_view prefix,
                                         std::string_view bytes);

// Gives the file at from the name to, atomically, unless to already exists. Returns false (and
// leaves both untouched) when to exists. Throws std::system_error on other failures.
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives the file at from the name to, atomically replacing whatever was there. Returns false
// when from does not exist (someone else moved it first). Throws std::system_error otherwise.
bool rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace corvel

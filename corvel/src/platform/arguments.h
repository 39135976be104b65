// The command line and environment of the process, as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// What the process was given at its start, as UTF-8 text. On Windows argv and getenv carry the
// ANSI code page, which cannot hold every name, so there the text is read in UTF-16 instead.

// The command-line words after the program's name.
std::vector<std::string> command_arguments(int argc, char** argv);

// The value of the environment variable name; nothing when it is not set.
std::optional<std::string> environment_variable(std::string_view name);

}  // namespace corvel

// Finding the terminal description named by TERM in the terminal database.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminfo.h"

namespace runner {

// The environment the lookup reads; each value is nullopt when its variable is not set.
struct TerminalEnvironment {
  std::optional<std::string> term;           // TERM
  std::optional<std::string> terminfo;       // TERMINFO
  std::optional<std::string> terminfo_dirs;  // TERMINFO_DIRS
  std::optional<std::string> home;           // the user's home directory
  std::optional<std::string> msyscon;        // MSYSCON
};

// The directories searched, in order: TERMINFO, then TERMINFO_DIRS (an empty entry meaning
// /usr/share/terminfo) or, without it, ~/.terminfo and the system's fixed directories.
std::vector<std::string> terminfo_search_dirs(const TerminalEnvironment& env);

// The first existing file for `name` in `dirs`: DIR/x/NAME, else DIR/78/NAME (the first
// character, then its code in lowercase hexadecimal). Names that could leave the directory
// ("/", "\\", "." and "..") find nothing.
std::optional<std::string> find_terminfo_file(const std::vector<std::string>& dirs,
                                              const std::string& name);

// The description in the file at `path`; nullopt when it cannot be read or parsed.
std::optional<TermInfo> read_terminfo_file(const std::string& path);

// The description used for mintty when the database has none: 8 colours, sgr0, bold, setaf
// and setab.
TermInfo mintty_description();

// The description for TERM: the database's, else the built-in one under mintty, else none.
std::optional<TermInfo> terminal_description(const TerminalEnvironment& env);

}  // namespace runner

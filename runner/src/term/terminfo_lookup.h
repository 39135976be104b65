// Finding the terminal description named by TERM in the terminal database.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "term/terminfo.h"

namespace runner {

// How a platform writes lists of directories and where it keeps its terminal database.
struct TerminfoConventions {
  char list_separator = ':';               // between TERMINFO_DIRS entries
  std::optional<std::string> default_dir;  // what an empty entry stands for; none: skipped
  std::vector<std::string> system_dirs;    // searched last when TERMINFO_DIRS is not set
};

// POSIX: ':' lists, the database in /usr/share/terminfo and its customary neighbours.
TerminfoConventions posix_terminfo_conventions();
// Windows: ';' lists, since ':' follows drive letters, and no database of the system's own.
TerminfoConventions windows_terminfo_conventions();
// The conventions of the platform the program runs on (chosen with the platform's terminal).
TerminfoConventions platform_terminfo_conventions();

// The environment the lookup reads; each value is nullopt when its variable is not set.
struct TerminalEnvironment {
  std::optional<std::string> term;           // TERM
  std::optional<std::string> terminfo;       // TERMINFO
  std::optional<std::string> terminfo_dirs;  // TERMINFO_DIRS
  std::optional<std::string> home;           // the user's home directory
  std::optional<std::string> msyscon;        // MSYSCON
  TerminfoConventions conventions = platform_terminfo_conventions();
};

// The directories searched, in order: TERMINFO, then the entries of TERMINFO_DIRS (an empty
// one meaning the platform's default directory) or, without it, ~/.terminfo and the system's
// fixed directories.
std::vector<std::string> terminfo_search_dirs(const TerminalEnvironment& env);

// The first regular file for `name` in `dirs`: DIR/x/NAME, else DIR/78/NAME (the first
// character, then its code in lowercase hexadecimal); anything else there is passed over. Names
// that could leave the directory
// ("/", "\\", "." and "..") find nothing.
std::optional<std::string> find_terminfo_file(const std::vector<std::string>& dirs,
                                              const std::string& name);

// The description in the file at `path`; nullopt when it is not a regular file or cannot be
// read or parsed.
std::optional<TermInfo> read_terminfo_file(const std::string& path);

// At most `limit` bytes from the start of the regular file at the UTF-8 `path`; nullopt when it
// is something else (a directory, a FIFO, a device) or cannot be read. Opening it never waits,
// so a FIFO put where a description belongs cannot hang the run. Platform code.
std::optional<std::string> read_regular_file_start(const std::string& path, std::size_t limit);

// The description used for mintty when the database has none: 8 colours, sgr0, bold, setaf
// and setab.
TermInfo mintty_description();

// The description for TERM: the database's, else the built-in one under mintty, else none.
std::optional<TermInfo> terminal_description(const TerminalEnvironment& env);

}  // namespace runner

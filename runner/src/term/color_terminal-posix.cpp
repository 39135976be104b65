// On POSIX systems colour comes only from the terminal database.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/env.h"
#include "term/color_terminal.h"
#include "term/database_terminal.h"
#include "term/terminfo_lookup.h"

namespace runner {
namespace {

// Paths are bytes on POSIX systems, so they are taken as they stand.
std::optional<std::string> env_path(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home_directory() {
  // HOME wins even when it is set but empty; the user database is asked only when it is unset.
  if (std::optional<std::string> home = env_path("HOME")) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit, hence the fallback of 16384 bytes.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when no entry matches and then leaves `found` null, so both are
  // checked.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir)
    return std::nullopt;
  // pw_dir points into `buffer`, which ends with this function, so the path is copied out.
  return std::string(found->pw_dir);
}

}  // namespace

TerminfoConventions platform_terminfo_conventions() {
  return posix_terminfo_conventions();
}

std::unique_ptr<ColorTerminal> open_color_terminal() {
  TerminalEnvironment env{env_text("TERM"), env_path("TERMINFO"), env_path("TERMINFO_DIRS"),
                          home_directory(), env_text("MSYSCON"),  platform_terminfo_conventions()};
  std::optional<TermInfo> info = terminal_description(env);
  if (!info) return nullptr;
  return std::make_unique<DatabaseTerminal>(std::move(*info));
}

}  // namespace runner

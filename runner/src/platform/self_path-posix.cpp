#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/os_error.h"
#include "platform/self_path.h"

namespace runner {

std::optional<std::string> self_executable_path(std::string& error) {
  // The kernel's link to the running image: right even when the program was started through a
  // relative path or a search of PATH.
  std::string path(256, '\0');
  for (;;) {
    ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) {
      error = "cannot read /proc/self/exe: " + base::errno_display(errno);
      return std::nullopt;
    }
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);  // possibly cut short: try again with more room
  }
}

}  // namespace runner

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "subprocess/files.h"

namespace subprocess {

namespace {

// The system's temporary directory: the first of the usual variables that is set and not empty
// (an empty value means "unset", not the current directory), else /tmp.
std::filesystem::path temp_base() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

}  // namespace

std::variant<std::filesystem::path, OsError> make_temp_dir(std::string_view prefix) {
  std::string pattern = (temp_base() / prefix).string() + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return last_os_error();
  return std::filesystem::path(pattern);
}

std::optional<OsError> write_file(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return last_os_error();
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      OsError error = last_os_error();
      ::close(fd);
      return error;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return last_os_error();
  return std::nullopt;
}

}  // namespace subprocess

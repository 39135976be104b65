#include "util/write_fully.h"

#include <cerrno>

#include "base/os_error.h"
#include "runner/report.h"

namespace runner {

void write_fully(std::FILE* file, std::string_view bytes) {
  while (!bytes.empty()) {
    errno = 0;
    bytes.remove_prefix(std::fwrite(bytes.data(), 1, bytes.size(), file));
    if (bytes.empty()) break;
    // An interrupted write is retried; any other error ends the report.
    const int code = errno != 0 ? errno : EIO;
    std::clearerr(file);
    if (code != EINTR) throw OutputError(base::errno_display(code));
  }
}

}  // namespace runner

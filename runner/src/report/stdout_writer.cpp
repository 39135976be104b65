/*
 * Writes bytes to a C stream in full or throws OutputError, and wraps this for standard output
 * under a shared mutex.
 */
#include "report/stdout_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/os_error.h"
#include "engine/capture.h"
#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

void write_fully(std::FILE* file, std::string_view bytes) {
  while (!bytes.empty()) {
    // Cleared so that an old error is not taken for this write's; a short write that sets none
    // counts as EIO.
    errno = 0;
    // Only the rest is retried: if 4 of 10 bytes went out, 6 remain.
    bytes.remove_prefix(std::fwrite(bytes.data(), 1, bytes.size(), file));
    if (bytes.empty()) break;
    // An interrupted write is retried; any other error ends the report.
    const int code = errno != 0 ? errno : EIO;
    std::clearerr(file);
    if (code != EINTR) throw OutputError(base::errno_display(code));
  }
}

void stdout_write(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(stdout_mutex());
  write_fully(stdout, bytes);
}

void stdout_flush() {
  std::lock_guard<std::mutex> lock(stdout_mutex());
  errno = 0;
  while (std::fflush(stdout) != 0) {
    int code = errno != 0 ? errno : EIO;
    std::clearerr(stdout);
    if (code != EINTR) throw OutputError(base::errno_display(code));
  }
}

void stdout_write_flushed(std::string_view bytes) {
  stdout_write(bytes);
  stdout_flush();
}

}  // namespace runner

/*
 * Sends bytes to the C stdout stream and flushes it under one shared mutex, turning a lasting
 * failure into an OutputError that carries the system's message.
 */
#include "stdout_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "capture.h"
#include "runner/runner.h"

namespace runner {

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

void stdout_write(std::string_view bytes) {
  // std::mutex is not recursive, so a caller already holding stdout_mutex() must not call this.
  std::lock_guard<std::mutex> lock(stdout_mutex());
  std::size_t done = 0;
  while (done < bytes.size()) {
    errno = 0;
    std::size_t n = std::fwrite(bytes.data() + done, 1, bytes.size() - done, stdout);
    // A short fwrite may still have taken some bytes; counting them keeps a retry from writing
    // them twice.
    done += n;
    if (done < bytes.size()) {
      // An interrupted write is retried; any other error ends the report.
      if (errno == EINTR) {
        std::clearerr(stdout);
        continue;
      }
      // EIO is reported when the failed call left errno at 0.
      int code = errno != 0 ? errno : EIO;
      std::clearerr(stdout);
      throw OutputError(os_error_text(code));
    }
  }
}

void stdout_flush() {
  std::lock_guard<std::mutex> lock(stdout_mutex());
  errno = 0;
  while (std::fflush(stdout) != 0) {
    int code = errno != 0 ? errno : EIO;
    std::clearerr(stdout);
    if (code != EINTR) throw OutputError(os_error_text(code));
  }
}

}  // namespace runner

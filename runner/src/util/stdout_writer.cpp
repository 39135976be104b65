#include "util/stdout_writer.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include "base/os_error.h"
#include "runner/report.h"
#include "util/stream_locks.h"
#include "util/write_fully.h"

namespace runner {
namespace {

// Names what failed: a run writes to standard output and to files.
constexpr const char* STDOUT_FAILURE = "cannot write to standard output: ";

}  // namespace

void stdout_write(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(stdout_mutex());
  try {
    write_fully(stdout, bytes);
  } catch (const OutputError& error) {
    throw OutputError(std::string(STDOUT_FAILURE) + error.what());
  }
}

void stdout_flush() {
  std::lock_guard<std::mutex> lock(stdout_mutex());
  errno = 0;
  while (std::fflush(stdout) != 0) {
    int code = errno != 0 ? errno : EIO;
    std::clearerr(stdout);
    if (code != EINTR) throw OutputError(STDOUT_FAILURE + base::errno_display(code));
  }
}

void stdout_write_flushed(std::string_view bytes) {
  stdout_write(bytes);
  stdout_flush();
}

}  // namespace runner

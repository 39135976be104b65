#include "util/stdout_writer.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include "base/console_text.h"
#include "base/os_error.h"
#include "runner/report.h"
#include "util/stream_locks.h"
#include "util/write_fully.h"

namespace runner {
namespace {

// Names what failed: a run writes to standard output and to files.
constexpr const char* STDOUT_FAILURE = "cannot write to standard output: ";

// One writer per stream, guarded by the stream's lock: it carries a UTF-8 sequence that one
// write cuts to the next. Never destroyed: threads left running at exit may still write.
base::ConsoleWriter& console_of(std::FILE* stream) {
  static auto* output = new base::ConsoleWriter(base::StandardStream::output);
  static auto* error = new base::ConsoleWriter(base::StandardStream::error);
  return stream == stdout ? *output : *error;
}

// Flushes `stream`, retrying interrupted flushes; throws OutputError with the C library's text.
void flush_fully(std::FILE* stream) {
  errno = 0;
  while (std::fflush(stream) != 0) {
    int code = errno != 0 ? errno : EIO;
    std::clearerr(stream);
    if (code != EINTR) throw OutputError(base::errno_display(code));
    errno = 0;
  }
}

// The caller holds the stream's lock. What the C stream holds goes to the console first, so
// that the console's text comes after everything written before it.
void write_locked(std::FILE* stream, std::string_view bytes) {
  base::ConsoleWriter& console = console_of(stream);
  if (!console.is_console()) {
    write_fully(stream, bytes);
    return;
  }
  flush_fully(stream);
  if (std::optional<base::OsError> error = console.write(bytes))
    throw OutputError(base::error_display(*error));
}

// How many HeldStdoutFlushes are alive; under stdout_mutex().
int flush_holds = 0;

}  // namespace

HeldStdoutFlushes::HeldStdoutFlushes() {
  std::lock_guard<std::mutex> lock(stdout_mutex());
  ++flush_holds;
}

HeldStdoutFlushes::~HeldStdoutFlushes() {
  std::lock_guard<std::mutex> lock(stdout_mutex());
  --flush_holds;
}

void stdout_write(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(stdout_mutex());
  try {
    write_locked(stdout, bytes);
  } catch (const OutputError& error) {
    throw OutputError(std::string(STDOUT_FAILURE) + error.what());
  }
}

void stdout_flush() {
  std::lock_guard<std::mutex> lock(stdout_mutex());
  if (flush_holds != 0) return;
  try {
    flush_fully(stdout);
  } catch (const OutputError& error) {
    throw OutputError(std::string(STDOUT_FAILURE) + error.what());
  }
}

void stdout_write_flushed(std::string_view bytes) {
  stdout_write(bytes);
  stdout_flush();
}

void stderr_write(std::string_view bytes) noexcept {
  std::lock_guard<std::mutex> lock(stderr_mutex());
  standard_stream_write(stderr, bytes);
  std::fflush(stderr);
}

bool standard_stream_write(std::FILE* stream, std::string_view bytes) noexcept {
  try {
    write_locked(stream, bytes);
    return true;
  } catch (...) {
    // OutputError, or std::bad_alloc from the console's text.
    return false;
  }
}

}  // namespace runner

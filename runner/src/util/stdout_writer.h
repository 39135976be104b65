// The paths by which the runner's output reaches standard output and standard error. They go
// through the C streams, so that what a test prints directly (capture off) and the runner's own
// output keep their order; to a stream that is a console they write the text through the
// console's wide-character API (after what the C stream holds), so that any text shows as
// written whatever the console's code page. Redirected output stays UTF-8 bytes as given.
#pragma once

#include <cstdio>
#include <string_view>

namespace runner {

// Writes all of `bytes` to standard output; throws OutputError on failure.
void stdout_write(std::string_view bytes);
// Flushes standard output; throws OutputError on failure.
void stdout_flush();
// Writes all of `bytes` to standard output, then flushes it; throws OutputError on failure.
void stdout_write_flushed(std::string_view bytes);

// While one is alive, the flushes that stdout_flush and stdout_write_flushed ask for wait: the
// bytes gather in the C stream's buffer and leave in writes of its size, for output that
// nobody reads line by line as it comes (a listing of many tests: a write per few kilobytes
// instead of one per line). Output to a console is written as it comes all the same. Ending
// one does not flush: call stdout_flush() after it for the bytes that wait.
class HeldStdoutFlushes {
 public:
  HeldStdoutFlushes();
  ~HeldStdoutFlushes();
  HeldStdoutFlushes(const HeldStdoutFlushes&) = delete;
  HeldStdoutFlushes& operator=(const HeldStdoutFlushes&) = delete;
};

// Writes all of `bytes` to standard error and flushes it. A failure is ignored: standard error
// is where failures are told, so nothing is left to tell this one.
void stderr_write(std::string_view bytes) noexcept;

// Writes `bytes` to `stream`, which is stdout or stderr, for a caller that holds the stream's
// lock (stream_locks.h). The bytes are in the C stream's buffer or on the console when it
// returns. False when they could not all be written.
bool standard_stream_write(std::FILE* stream, std::string_view bytes) noexcept;

}  // namespace runner

// Text for a console window: UTF-8 that arrives in pieces turned into UTF-16, and a writer that
// puts it on a standard stream through the console's wide-character API when that stream is a
// console, so that any text shows as written whatever code page the console is set to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/os_error.h"

namespace base {

// Turns UTF-8 that arrives in pieces into UTF-16. A sequence that one piece leaves incomplete
// is completed by the next, so text cut anywhere decodes as if it came whole. Ill-formed bytes
// are never an error: each maximal ill-formed subsequence becomes one U+FFFD, as lossy_utf8.
class Utf8PieceDecoder {
 public:
  // Appends the UTF-16 of `bytes` to `text`, holding back an incomplete sequence at their end.
  void decode(std::string_view bytes, std::u16string& text);
  // Appends U+FFFD for an incomplete sequence still held back, and forgets it.
  void finish(std::u16string& text);
  // True while an incomplete sequence is held back.
  bool holds_incomplete() const { return needed_ != 0; }

 private:
  char32_t code_point_ = 0;    // of the sequence begun, its bits so far
  unsigned needed_ = 0;        // continuation bytes it still needs
  unsigned char low_ = 0x80;   // range of the next continuation byte: narrower after some
  unsigned char high_ = 0xBF;  // lead bytes, which rules out overlong forms and surrogates
};

// The standard streams a console can stand behind.
enum class StandardStream { output, error };

// Writes UTF-8 text to a standard stream that is a console. One writer per stream, used by one
// thread at a time: it keeps an incomplete sequence from one write for the next.
class ConsoleWriter {
 public:
  explicit ConsoleWriter(StandardStream stream) : stream_(stream) {}

  // True when the stream is a console: a handle with a console mode, which a file, a pipe or
  // the null device is not. Always false on POSIX, where a terminal takes bytes as they are.
  // Looked up at the first call.
  bool is_console();
  // Writes `bytes` (any bytes: ill-formed ones show as U+FFFD) to the console; the system's
  // error when the console refuses them. Only for a stream that is a console.
  std::optional<OsError> write(std::string_view bytes);
  // Writes U+FFFD for an incomplete sequence that the last write left, if any.
  std::optional<OsError> finish();

 private:
  std::optional<OsError> write_units(std::u16string_view units);

  StandardStream stream_;
  std::optional<bool> console_;
  Utf8PieceDecoder decoder_;
  std::u16string units_;  // kept between writes: no allocation once it is large enough
};

}  // namespace base

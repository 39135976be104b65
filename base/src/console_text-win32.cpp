#include <windows.h>

#include <algorithm>

#include "base/console_text.h"

namespace base {
namespace {

// Older consoles refuse a single write much past 64 KiB.
constexpr std::size_t MAX_UNITS_PER_WRITE = 8192;

HANDLE standard_handle(StandardStream stream) {
  return GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool is_high_surrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

// Not _isatty(), which holds for the null device too: only a console has a console mode.
bool ConsoleWriter::is_console() {
  if (!console_) {
    DWORD mode = 0;
    const HANDLE handle = standard_handle(stream_);
    console_ =
        handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
  }
  return *console_;
}

std::optional<OsError> ConsoleWriter::write_units(std::u16string_view units) {
  const HANDLE handle = standard_handle(stream_);
  while (!units.empty()) {
    std::size_t chunk = std::min(units.size(), MAX_UNITS_PER_WRITE);
    // A surrogate pair stays in one write, where the console can join its halves.
    if (chunk < units.size() && is_high_surrogate(units[chunk - 1])) --chunk;
    DWORD written = 0;
    if (!WriteConsoleW(handle, units.data(), static_cast<DWORD>(chunk), &written, nullptr))
      return last_os_error();
    if (written == 0) return OsError{ERROR_WRITE_FAULT};
    units.remove_prefix(std::min<std::size_t>(written, units.size()));
  }
  return std::nullopt;
}

}  // namespace base

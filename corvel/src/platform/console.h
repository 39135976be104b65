// The standard streams at the system level, and termination requests (signals, console
// events).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

// Puts the standard streams into byte-exact mode and makes a vanished reader of standard output
// an ordinary write error instead of the end of the process.
void prepare_console();

// True when standard input is an interactive terminal.
bool stdin_is_terminal();

// Reads standard input to its end, byte for byte. Nothing when it holds more than limit bytes.
// A closed or missing standard input reads as empty. Throws std::system_error on read errors.
std::optional<std::string> read_stdin(std::size_t limit);

// Writes all bytes to standard output without buffering; false when they could not all be
// written.
bool write_stdout(std::string_view bytes);

enum class WriteResult { written, failed, given_up };

// Like write_stdout, but while the reader is not taking the bytes (a full pipe), asks give_up
// about twice a second (and after a termination request) and stops writing when it says so.
// Some of the bytes may have been written then.
WriteResult write_stdout_unless(std::string_view bytes, const std::function<bool()>& give_up);

// From now on, a request to terminate (interrupt, hang-up, termination signal) only sets a flag
// and interrupts a waiting call, so the process can finish what it is doing and end cleanly.
void watch_termination_requests();

// True once a termination request arrived after watch_termination_requests().
bool termination_requested();

}  // namespace corvel

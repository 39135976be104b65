// Operating-system error codes and the texts that failure messages show for them.
#pragma once

#include <string>

namespace base {

// An operating-system error code: errno on POSIX, GetLastError() on Windows.
struct OsError {
  int code = 0;
};

// The calling thread's last operating-system error.
OsError last_os_error();

// True when error says that a path, or a folder on its way, does not exist.
bool is_not_found(OsError error);

// "NotFound: No such file or directory (os error 2)": a kind word, the system's message for the
// code and the code. The message is the platform's own, so it differs between platforms.
std::string error_description(OsError error);

// "No such file or directory (os error 2)": the system's message and the code.
std::string error_display(OsError error);

// error_display of the calling thread's last operating-system error.
std::string last_error_display();

// "No such file or directory (os error 2)" for an errno value of the C library. On POSIX this
// is error_display; on Windows the C library's codes and messages are its own, apart from the
// system's.
std::string errno_display(int code);

}  // namespace base

// A child for the console writer's test (Windows): it starts in a pseudo console the test made.
//   launch   starts itself with `write`, with the console as its standard streams, and ends
//            with that child's exit value (a program started in a pseudo console does not get
//            the console as its standard streams everywhere: Wine leaves them as they were)
//   write    writes text in pieces to standard output and standard error through the console
//            writer; exit value 0, or 2 when they are not consoles, 3 when a write failed
//   probe    exit value 1 when standard output is a console, else 0
#include <windows.h>

#include <string>
#include <string_view>

#include "base/console_text.h"

namespace {

int launch() {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const DWORD access = GENERIC_READ | GENERIC_WRITE;
  HANDLE output = CreateFileW(L"CONOUT$", access, share, &inherited, OPEN_EXISTING, 0, nullptr);
  HANDLE input = CreateFileW(L"CONIN$", access, share, &inherited, OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE) return 4;
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return 4;
  std::wstring command = L"\"" + std::wstring(self) + L"\" write";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process))
    return 4;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 4;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}

// The pieces cut sequences apart on purpose; '|' ends each check, since a pseudo console may
// turn spaces into cursor movements.
int write() {
  base::ConsoleWriter output(base::StandardStream::output);
  base::ConsoleWriter error(base::StandardStream::error);
  if (!output.is_console() || !error.is_console()) return 2;
  const std::string_view output_pieces[] = {
      "whole:caf\xC3\xA9|\n",        "split:caf\xC3", "\xA9|\n", "three:\xE6\x97", "\xA5",
      "\xE6\x9C\xAC\xE8\xAA\x9E|\n", "invalid:a\xFF", "b|\n",    "cut:x\xE2\x82",  "|\n",
  };
  for (const std::string_view piece : output_pieces) {
    if (output.write(piece)) return 3;
  }
  if (output.finish()) return 3;
  if (error.write("error:\xC3") || error.write("\xA9t\xC3\xA9|\n") || error.finish()) return 3;
  return 0;
}

int probe() {
  return base::ConsoleWriter(base::StandardStream::output).is_console() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "launch") return launch();
  if (mode == "write") return write();
  if (mode == "probe") return probe();
  return 5;
}

// The console writer at a real console (Windows): a child writes through it into a pseudo
// console, and what the console puts out (UTF-8 with terminal control sequences) holds the text
// as written; a stream that is a file, a pipe or the null device is no console.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/wide_text.h"

namespace {

using CreatePseudoConsoleCall = HRESULT(WINAPI*)(COORD, HANDLE, HANDLE, DWORD, HPCON*);
using ClosePseudoConsoleCall = void(WINAPI*)(HPCON);

// Looked up by name: a system older than the pseudo console skips the test instead of failing to
// start every test of the program.
struct PseudoConsoleApi {
  CreatePseudoConsoleCall create = nullptr;
  ClosePseudoConsoleCall close = nullptr;
};

PseudoConsoleApi pseudo_console_api() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  return {reinterpret_cast<CreatePseudoConsoleCall>(
              reinterpret_cast<void*>(GetProcAddress(kernel, "CreatePseudoConsole"))),
          reinterpret_cast<ClosePseudoConsoleCall>(
              reinterpret_cast<void*>(GetProcAddress(kernel, "ClosePseudoConsole")))};
}

std::wstring child_command(const wchar_t* mode) {
  return L"\"" + base::wide_from_utf8(CONSOLE_CHILD) + L"\" " + mode;
}

struct ChildEnd {
  bool ran = false;
  DWORD exit_code = 0;
  std::string console_output;
};

// Runs the child with `mode` in a pseudo console of its own; reads all that the console writes.
ChildEnd run_in_pseudo_console(const PseudoConsoleApi& api, const wchar_t* mode) {
  ChildEnd end;
  HANDLE input_read = nullptr, input_write = nullptr, output_read = nullptr, output_write = nullptr;
  if (!CreatePipe(&input_read, &input_write, nullptr, 0) ||
      !CreatePipe(&output_read, &output_write, nullptr, 0)) {
    ADD_FAILURE() << "cannot make pipes: error " << GetLastError();
    return end;
  }
  HPCON console = nullptr;
  // Wide enough that no line wraps.
  const HRESULT made = api.create({200, 25}, input_read, output_write, 0, &console);
  // The console holds its own copies.
  CloseHandle(input_read);
  CloseHandle(output_write);
  if (made != S_OK) {
    ADD_FAILURE() << "cannot make a pseudo console: " << made;
    CloseHandle(input_write);
    CloseHandle(output_read);
    return end;
  }
  std::thread reader([&] {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(output_read, buffer, sizeof buffer, &got, nullptr) && got != 0)
      end.console_output.append(buffer, got);
  });
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<std::uint64_t> list_storage(size / sizeof(std::uint64_t) + 1);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
  EXPECT_TRUE(InitializeProcThreadAttributeList(list, 1, 0, &size));
  EXPECT_TRUE(UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                                        sizeof console, nullptr, nullptr));
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = list;
  std::wstring command = child_command(mode);
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, EXTENDED_STARTUPINFO_PRESENT,
                     nullptr, nullptr, &startup.StartupInfo, &process)) {
    end.ran = true;
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &end.exit_code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  } else {
    ADD_FAILURE() << "cannot start the child: error " << GetLastError();
  }
  DeleteProcThreadAttributeList(list);
  // Closing the console ends its output, and so the reader.
  api.close(console);
  reader.join();
  CloseHandle(output_read);
  CloseHandle(input_write);
  return end;
}

// The console's output without its control sequences (CSI and OSC), which come between the text
// of two writes and in place of spaces.
std::string without_control_sequences(const std::string& output) {
  std::string text;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] != '\x1b' || i + 1 == output.size()) {
      text += output[i];
      continue;
    }
    if (output[i + 1] == '[') {
      i += 2;
      while (i < output.size() && !(output[i] >= 0x40 && output[i] <= 0x7E)) ++i;
    } else if (output[i + 1] == ']') {
      i += 2;
      while (i < output.size() && output[i] != '\a' && output[i] != '\x1b') ++i;
      if (i < output.size() && output[i] == '\x1b') ++i;  // the ESC of ESC backslash
    } else {
      ++i;
    }
  }
  return text;
}

TEST(ConsoleWriterTest, TextReachesAConsoleAsWritten) {
  const PseudoConsoleApi api = pseudo_console_api();
  if (api.create == nullptr || api.close == nullptr)
    GTEST_SKIP() << "this system has no pseudo console (Windows 10 1809 or later has)";
  const ChildEnd end = run_in_pseudo_console(api, L"launch");
  ASSERT_TRUE(end.ran);
  ASSERT_EQ(end.exit_code, 0u) << "2: not a console, 3: a failed write, 4: no relaunch";
  const std::string text = without_control_sequences(end.console_output);
  const char* const expected[] = {
      "whole:caf\xC3\xA9|",
      "split:caf\xC3\xA9|",
      "three:\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E|",
      "invalid:a\xEF\xBF\xBD"
      "b|",
      "cut:x\xEF\xBF\xBD|",
      "error:\xC3\xA9t\xC3\xA9|",
  };
  for (const char* line : expected) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin: " << text;
  }
}

// Runs the child's probe with its standard output on `output`; true when it saw a console.
bool probe_sees_console(HANDLE output) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = output;
  std::wstring command = child_command(L"probe");
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start the child: error " << GetLastError();
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  EXPECT_LE(code, 1u);
  return code == 1;
}

TEST(ConsoleWriterTest, NullDeviceAndPipeAreNoConsole) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE null_device = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherited, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(null_device, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(probe_sees_console(null_device));
  CloseHandle(null_device);
  HANDLE pipe_read = nullptr, pipe_write = nullptr;
  ASSERT_TRUE(CreatePipe(&pipe_read, &pipe_write, &inherited, 0));
  EXPECT_FALSE(probe_sees_console(pipe_write));
  CloseHandle(pipe_write);
  CloseHandle(pipe_read);
}

}  // namespace

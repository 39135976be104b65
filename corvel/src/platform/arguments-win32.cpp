#include "platform/arguments.h"

// windows.h first: shellapi.h builds on its types.
#include <windows.h>

#include <shellapi.h>

#include "base/wide_text.h"

namespace corvel {

std::vector<std::string> command_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) {  // out of memory: the ANSI words are better than none
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(base::utf8_from_wide(words[i]));
  ::LocalFree(words);
  return arguments;
}

std::optional<std::string> environment_variable(std::string_view name) {
  const std::wstring wide_name = base::wide_from_utf8(name);
  std::wstring value(64, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                   static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return base::utf8_from_wide(value);
    }
    value.resize(length);  // the size needed, including the terminating null
  }
}

}  // namespace corvel

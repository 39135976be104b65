#include <windows.h>

#include <string>

#include "base/wide_text.h"
#include "platform/self_path.h"

namespace runner {

std::optional<std::string> self_executable_path(std::string& error) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      error = "GetModuleFileNameW failed with error " + std::to_string(GetLastError());
      return std::nullopt;
    }
    // A path that fills the buffer may have been cut short: try again with more room.
    if (length < path.size()) {
      path.resize(length);
      return base::utf8_from_wide(path);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace runner

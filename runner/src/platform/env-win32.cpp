// The environment is read as UTF-16, since getenv() gives it in the ANSI code page.
#include <windows.h>

#include "base/wide_text.h"
#include "platform/env.h"

namespace runner {

std::optional<std::string> env_text(const char* name) {
  const std::wstring wide_name = base::wide_from_utf8(name);
  DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;  // the size counts the terminating null, so 0 is absent
  std::wstring value(size, L'\0');
  DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  if (length >= size) return std::nullopt;  // changed by another thread meanwhile
  value.resize(length);
  // Unpaired surrogates cannot be UTF-8: such a value is not valid text.
  for (std::size_t i = 0; i < value.size(); ++i) {
    const wchar_t c = value[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 &&
        value[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return std::nullopt;
    }
  }
  return base::utf8_from_wide(value);
}

}  // namespace runner

// The environment is read as UTF-16, since getenv() gives it in the ANSI code page.
#include <windows.h>

#include "base/utf8.h"
#include "base/wide_text.h"
#include "platform/env.h"
#include "util/text.h"

namespace runner {
namespace {

// The variable's UTF-16 value, or nullopt when absent.
std::optional<std::wstring> wide_value(const char* name) {
  const std::wstring wide_name = base::wide_from_utf8(name);
  DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;  // the size counts the terminating null, so 0 is absent
  std::wstring value(size, L'\0');
  DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  if (length >= size) return std::nullopt;  // changed by another thread meanwhile
  value.resize(length);
  return value;
}

}  // namespace

std::optional<std::string> env_text(const char* name) {
  std::optional<std::string> value = env_value(name);
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

std::optional<std::string> env_value(const char* name) {
  std::optional<std::wstring> wide = wide_value(name);
  if (!wide) return std::nullopt;
  // A lone surrogate is kept as bytes no valid UTF-8 holds, for the callers to refuse by name.
  return base::utf8_of_utf16(std::u16string(wide->begin(), wide->end()));
}

bool names_a_path(const std::string& value) {
  return is_valid_utf8(value);
}

}  // namespace runner

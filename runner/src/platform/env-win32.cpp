// The environment is read as UTF-16, since getenv() gives it in the ANSI code page.
#include <windows.h>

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

bool is_high_surrogate(wchar_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

bool is_low_surrogate(wchar_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-8 of the UTF-16 text, a lone surrogate encoded as its code unit (no valid UTF-8 holds
// those bytes).
std::string utf8_keeping_lone_surrogates(const std::wstring& value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const wchar_t c = value[i];
    if (is_high_surrogate(c) && i + 1 < value.size() && is_low_surrogate(value[i + 1])) {
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                           (static_cast<char32_t>(value[i + 1]) - 0xDC00));
      ++i;
    } else {
      append_utf8(out, static_cast<char32_t>(c));
    }
  }
  return out;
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
  return utf8_keeping_lone_surrogates(*wide);
}

bool names_a_path(const std::string& value) {
  return is_valid_utf8(value);
}

}  // namespace runner

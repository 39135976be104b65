#include <windows.h>

#include <string>

#include "base/long_path.h"

namespace base {
namespace {

constexpr std::wstring_view VERBATIM = L"\\\\?\\";
constexpr std::wstring_view VERBATIM_SHARE = L"\\\\?\\UNC\\";

// The absolute form of path; "\\?\" names skip the system's own resolution of "." and "..",
// so it is done here. Falls back to the path itself when the system cannot resolve it.
std::wstring full_path(const std::wstring& path) {
  std::wstring full(path.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length + 1);
  }
}

}  // namespace

std::filesystem::path long_path(const std::filesystem::path& path) {
  std::wstring text = path.wstring();
  if (text.starts_with(VERBATIM) || text.empty()) return path;
  for (auto& c : text) {
    if (c == L'/') c = L'\\';
  }
  text = full_path(text);
  if (text.starts_with(L"\\\\.\\") || text.starts_with(VERBATIM)) return text;  // a device
  if (text.starts_with(L"\\\\")) return std::wstring(VERBATIM_SHARE) + text.substr(2);
  return std::wstring(VERBATIM) + text;
}

}  // namespace base

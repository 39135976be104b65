#include "platform/owner_hold.h"

#include <windows.h>
#include <system_error>

#include "base/long_path.h"
#include "base/utf8_path.h"
#include "base/wide_text.h"

namespace corvel {
namespace {

// A mutex is only the name here: it exists for as long as a handle to it is open, and the
// system closes the handles of a process that ends. An open file would serve as well, but
// would keep the perch directory from being deleted.
std::wstring object_name(const std::string& token) {
  return L"Local\\corvel-owner-" + base::wide_from_utf8(token);
}

[[noreturn]] void throw_hold_error(const std::string& what) {
  throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), what);
}

}  // namespace

OwnerHold OwnerHold::create(const std::filesystem::path& path, const std::string& token) {
  const HANDLE held = ::CreateMutexW(nullptr, FALSE, object_name(token).c_str());
  if (held == nullptr) throw_hold_error("cannot hold the owner " + token);
  OwnerHold hold(base::OwnedHandle(reinterpret_cast<base::NativeHandle>(held)));
  const HANDLE file = ::CreateFileW(base::long_path(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw_hold_error("cannot create " + base::utf8_from_path(path));
  ::CloseHandle(file);
  return hold;
}

std::optional<OwnerHold> OwnerHold::try_take(const std::filesystem::path& path,
                                             const std::string& token) {
  const DWORD attributes = ::GetFileAttributesW(base::long_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return std::nullopt;
  }
  const HANDLE held = ::CreateMutexW(nullptr, FALSE, object_name(token).c_str());
  if (held == nullptr) return std::nullopt;
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {  // its owner, or another taker, holds it
    ::CloseHandle(held);
    return std::nullopt;
  }
  return OwnerHold(base::OwnedHandle(reinterpret_cast<base::NativeHandle>(held)));
}

}  // namespace corvel

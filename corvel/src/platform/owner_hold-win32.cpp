#include "platform/owner_hold.h"

#include <windows.h>
#include <system_error>

#include "platform/wide_text-win32.h"
#include "utf8_path.h"

namespace corvel {
namespace {

// A mutex is only the name here: it exists for as long as a handle to it is open, and the
// system closes the handles of a process that ends. An open file would serve as well, but
// would keep the perch directory from being deleted.
std::wstring object_name(const std::string& token) {
  return L"Local\\corvel-owner-" + wide_from_utf8(token);
}

[[noreturn]] void throw_last_error(const std::string& what) {
  throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), what);
}

constexpr std::intptr_t NO_HANDLE = -1;

}  // namespace

OwnerHold OwnerHold::create(const std::filesystem::path& path, const std::string& token) {
  const HANDLE held = ::CreateMutexW(nullptr, FALSE, object_name(token).c_str());
  if (held == nullptr) throw_last_error("cannot hold the owner " + token);
  OwnerHold hold(reinterpret_cast<std::intptr_t>(held));
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw_last_error("cannot create " + utf8_from_path(path));
  ::CloseHandle(file);
  return hold;
}

std::optional<OwnerHold> OwnerHold::try_take(const std::filesystem::path& path,
                                             const std::string& token) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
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
  return OwnerHold(reinterpret_cast<std::intptr_t>(held));
}

OwnerHold::OwnerHold(OwnerHold&& other) noexcept : handle_(other.handle_) {
  other.handle_ = NO_HANDLE;
}

OwnerHold& OwnerHold::operator=(OwnerHold&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = NO_HANDLE;
  }
  return *this;
}

OwnerHold::~OwnerHold() {
  close();
}

void OwnerHold::close() noexcept {
  if (handle_ != NO_HANDLE) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = NO_HANDLE;
}

}  // namespace corvel

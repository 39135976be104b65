// Owner files: a hold on a token that ends with the process that holds it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/owned_handle.h"

namespace corvel {

// An owner file, named after a token no other process ever uses, held in a way that only one
// process can hold it at a time. The hold ends when the object is destroyed or the process
// ends, however it ends, so whether an owner file is held tells whether its holder still runs.
// The file can be renamed and deleted while held. POSIX holds a lock on the file itself;
// Windows holds a kernel object named after the token (in the user's logon session), so that
// no open file keeps the directory from being deleted.
class OwnerHold {
 public:
  // Creates the file at path (it must not exist) and holds it for token. Throws
  // std::system_error.
  static OwnerHold create(const std::filesystem::path& path, const std::string& token);
  // Holds the existing owner file at path, made for token, if nobody holds it; nothing when it
  // is missing or held.
  static std::optional<OwnerHold> try_take(const std::filesystem::path& path,
                                           const std::string& token);

  OwnerHold(OwnerHold&& other) noexcept = default;
  OwnerHold& operator=(OwnerHold&& other) noexcept = default;

 private:
  explicit OwnerHold(base::OwnedHandle handle) : handle_(std::move(handle)) {}

  base::OwnedHandle handle_;
};

}  // namespace corvel

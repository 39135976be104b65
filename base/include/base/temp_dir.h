// Fresh directories in the system's temporary directory: made on request, or owned and removed
// with all their content.
#pragma once

#include <filesystem>
#include <string_view>
#include <variant>

#include "base/os_error.h"

namespace base {

// Creates a new, uniquely named, empty directory inside the system's temporary directory, its
// name starting with `prefix`.
std::variant<std::filesystem::path, OsError> make_temp_dir(std::string_view prefix);

// A new, empty directory in the system's temporary directory, removed with all its content
// when the object goes away. Throws std::system_error when no directory can be made.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "temp-");
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace base

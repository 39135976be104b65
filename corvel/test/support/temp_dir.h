// Temporary directories for the tests.
#pragma once

#include <filesystem>

namespace corvel::testing {

// A new, empty directory in the system's temporary directory, removed with all its content
// when the object goes away.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace corvel::testing

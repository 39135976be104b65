#include "files.h"

#include <system_error>

#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "utf8_path.h"

namespace corvel {

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  const auto temp = platform::create_unique_file(path.parent_path(), kTempPrefix, bytes);
  try {
    if (!platform::rename_replace(temp, path)) {
      throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                              "cannot replace " + utf8_from_path(path));
    }
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw;
  }
}

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t limit) {
  return platform::read_file_start(path, limit);
}

bool has_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

bool has_directory(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

}  // namespace corvel

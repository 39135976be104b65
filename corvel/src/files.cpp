#include "files.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "platform/atomic_file.h"

namespace corvel {

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  const auto temp = platform::create_unique_file(path.parent_path(), kTempPrefix, bytes);
  try {
    if (!platform::rename_replace(temp, path)) {
      throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                              "cannot replace " + path.string());
    }
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw;
  }
}

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content;
  char buffer[8192];
  while (content.size() < limit && in) {
    const std::size_t want = std::min(sizeof buffer, limit - content.size());
    in.read(buffer, static_cast<std::streamsize>(want));
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return content;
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

#include "files.h"

#include <charconv>
#include <chrono>
#include <system_error>

#include "base/utf8_path.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/process.h"

namespace corvel {

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  const auto temp = create_unique_file(path.parent_path(), TEMP_PREFIX, bytes);
  try {
    if (!rename_replace(temp, path)) {
      throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                              "cannot replace " + base::utf8_from_path(path));
    }
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw;
  }
}

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t limit) {
  return read_file_start(path, limit);
}

bool has_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

bool has_directory(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::symlink_status(path, error));
}

void remove_stale_temporaries(const std::filesystem::path& dir) {
  // Every temporary file is written and renamed within moments; ten minutes is far beyond that.
  constexpr auto CERTAINLY_STALE = std::chrono::minutes(10);
  const auto now = std::filesystem::file_time_type::clock::now();
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = base::utf8_from_path(it->path().filename());
    if (!name.starts_with(TEMP_PREFIX)) continue;
    const std::string_view rest = std::string_view(name).substr(TEMP_PREFIX.size());
    Pid pid = 0;
    const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    const bool ended = parsed.ec == std::errc{} && parsed.ptr != rest.data() + rest.size() &&
                       *parsed.ptr == '-' && !process_alive(pid);
    std::error_code ignored;
    const auto written = std::filesystem::last_write_time(it->path(), ignored);
    if (ended || (!ignored && now - written > CERTAINLY_STALE)) {
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

}  // namespace corvel

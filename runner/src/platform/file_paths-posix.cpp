/*
 * Resolves paths with realpath(), getcwd() and stat(). An existing file or folder is keyed by
 * device and inode, while a missing one goes through absolute_path() and then final_path() on its
 * folder. The prefixes "file " and "path " keep the two kinds of key apart.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "base/os_error.h"
#include "platform/file_paths.h"

namespace runner {

std::optional<std::string> final_path(const std::string& path, std::string& error) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) {
    error = base::errno_display(errno);
    return std::nullopt;
  }
  return std::string(real.get());
}

std::optional<std::string> absolute_path(const std::string& path, std::string& error) {
  if (!path.empty() && path.front() == '/') return path;
  std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
  if (!folder) {
    error = base::errno_display(errno);
    return std::nullopt;
  }
  std::string absolute(folder.get());
  // At the root getcwd() gives "/", and another slash would make "//name".
  if (absolute.back() != '/') absolute += '/';
  return absolute + path;
}

std::string file_identity(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return {};
    return "file " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
  }
  std::string error;
  std::string absolute = absolute_path(path, error).value_or(path);
  std::size_t slash = absolute.rfind('/');
  // "/tmp/a.log" splits into "/tmp" and "a.log"; "/a.log" has its slash at 0, so the folder must
  // be "/", not empty.
  std::string folder = slash == 0 || slash == std::string::npos ? "/" : absolute.substr(0, slash);
  std::string name = slash == std::string::npos ? absolute : absolute.substr(slash + 1);
  std::optional<std::string> real_folder = final_path(folder, error);
  // The folder is missing or unreachable too, so the key keeps links and ".." unresolved.
  if (!real_folder) return "path " + absolute;
  if (real_folder->back() != '/') *real_folder += '/';
  return "path " + *real_folder + name;
}

}  // namespace runner

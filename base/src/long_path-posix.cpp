/*
 * Returns the path unchanged, as POSIX calls need no prefix.
 */
#include "base/long_path.h"

namespace base {

std::filesystem::path long_path(const std::filesystem::path& path) {
  return path;
}

}  // namespace base

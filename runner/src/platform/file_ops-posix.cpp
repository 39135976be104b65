/*
 * Wraps unlink() and fopen(), passing the path's bytes on unchanged.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/os_error.h"
#include "platform/file_ops.h"

namespace runner {

std::string remove_file(const std::string& path) {
  // ENOENT counts as success, so a second removal also returns an empty text.
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return base::errno_display(errno);
}

std::FILE* open_for_writing(const std::string& path) {
  return std::fopen(path.c_str(), "wb");
}

}  // namespace runner

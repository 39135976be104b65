#include <cstdlib>
#include <string>

#include "base/temp_dir.h"

namespace base {

namespace {

// The system's temporary directory: the first of the usual variables that is set and not empty
// (an empty value means "unset", not the current directory), else /tmp.
std::filesystem::path temp_base() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

}  // namespace

std::variant<std::filesystem::path, OsError> make_temp_dir(std::string_view prefix) {
  std::string pattern = (temp_base() / prefix).string() + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return last_os_error();
  return std::filesystem::path(pattern);
}

}  // namespace base

#include <string>
#include <system_error>

#include "base/temp_dir.h"

namespace base {

TempDir::TempDir(std::string_view prefix) {
  auto made = make_temp_dir(prefix);
  if (const OsError* error = std::get_if<OsError>(&made)) {
    throw std::system_error(error->code, std::system_category(),
                            "cannot make a temporary directory");
  }
  path_ = std::get<std::filesystem::path>(std::move(made));
}

TempDir::~TempDir() {
  // The tree goes on a best-effort basis: a file still open elsewhere must not end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace base

/*
 * Creates a directory symlink through the error_code overload, so a refusal comes back as the
 * system's message instead of an exception.
 */
#include "support/folder_link.h"

#include <system_error>

namespace corvel::testing {

std::optional<std::string> make_folder_link(const std::filesystem::path& target,
                                            const std::filesystem::path& link) {
  std::error_code error;
  std::filesystem::create_directory_symlink(target, link, error);
  if (error) return error.message();
  return std::nullopt;
}

}  // namespace corvel::testing

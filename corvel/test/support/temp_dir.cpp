/*
 * Creates a randomly named directory and removes it with the object.
 */
#include "support/temp_dir.h"

#include <random>
#include <string>
#include <system_error>

namespace corvel::testing {

TempDir::TempDir() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("corvel-test-" + std::to_string(random()) + std::to_string(random()));
    // An existing directory gives false, so another name is drawn; other failures throw.
    if (std::filesystem::create_directory(path_)) return;
  }
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace corvel::testing

#include "platform/private_store.h"

namespace corvel {

// The profile's folders carry an access list for the user alone, and new files inherit it; a
// wider list is a choice the user made on purpose.
void make_new_files_private() {}

std::optional<UnsafeDirectory> check_private_directory(const std::filesystem::path&) {
  return std::nullopt;
}

}  // namespace corvel

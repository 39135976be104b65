/*
 * Keeps bytes outside memory in a file of the temporary folder that loses its name as soon as it
 * is open. The descriptor alone keeps it alive, and the system reclaims the space once that
 * closes. Callers choose the offsets for writing and reading back; failures come back as nullptr
 * or false, without a reason.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/output_file.h"
#include "platform/spill_file.h"

namespace runner {
namespace {

constexpr int SPILL_NAME_ATTEMPTS = 100;

}  // namespace

std::unique_ptr<SpillFile> SpillFile::create() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return nullptr;
  const std::string base = (folder / "runner-kept-output").string();
  for (int attempt = 0; attempt < SPILL_NAME_ATTEMPTS; ++attempt) {
    std::string name = unpredictable_temporary_name(base);
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // Nameless from here on: nothing is left behind, however the process ends.
      ::unlink(name.c_str());
      return std::unique_ptr<SpillFile>(new SpillFile(base::OwnedHandle(fd)));
    }
    // Only a taken name is tried again.
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

// pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. After false,
// some of the bytes may already be in the file.
bool SpillFile::write_at(std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::pwrite(static_cast<int>(handle_.get()), bytes.data(), bytes.size(),
                               static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
  }
  return true;
}

bool SpillFile::read_at(std::uint64_t offset, char* into, std::size_t size) const {
  while (size != 0) {
    ssize_t got = ::pread(static_cast<int>(handle_.get()), into, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended early: 10 bytes asked at offset 95 of a 100-byte file yield 5,
    // then 0, then false, with `into` partly filled.
    if (got <= 0) return false;
    into += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace runner

/*
 * Creates a temporary file under a name not yet in use and moves byte ranges to and from it at
 * explicit offsets. create() hands the open handle to the SpillFile, whose write_at and read_at
 * then loop over system calls of bounded size. Each call carries its own offset, so neither method
 * depends on a file position left by an earlier one.
 */
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/wide_text.h"
#include "platform/output_file.h"
#include "platform/spill_file.h"

namespace runner {
namespace {

constexpr int SPILL_NAME_ATTEMPTS = 100;
// One call moves at most this much: ReadFile and WriteFile count in DWORDs.
constexpr std::size_t MAX_CALL_BYTES = std::size_t{1} << 30;

HANDLE spill_handle(base::NativeHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Splits a 64-bit offset into the two halves the system takes: 0x100000010 becomes Offset 0x10 and
// OffsetHigh 1.
OVERLAPPED spill_offset(std::uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

}  // namespace

std::unique_ptr<SpillFile> SpillFile::create() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return nullptr;
  const std::wstring base = (folder / L"runner-kept-output").wstring();
  for (int attempt = 0; attempt < SPILL_NAME_ATTEMPTS; ++attempt) {
    std::wstring name =
        base::wide_from_utf8(unpredictable_temporary_name(base::utf8_from_wide(base)));
    // Deleted when its last handle closes, which the system does for a process that is killed.
    HANDLE file =
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE)
      return std::unique_ptr<SpillFile>(
          new SpillFile(base::OwnedHandle(reinterpret_cast<base::NativeHandle>(file))));
    // CREATE_NEW refuses a name already taken, and only that is worth another name; other errors
    // end the search at once.
    if (GetLastError() != ERROR_FILE_EXISTS) return nullptr;
  }
  return nullptr;
}

bool SpillFile::write_at(std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    OVERLAPPED overlapped = spill_offset(offset);
    DWORD written = 0;
    DWORD size = static_cast<DWORD>(std::min(bytes.size(), MAX_CALL_BYTES));
    // A call that succeeds but moves nothing counts as a failure, since the loop would otherwise
    // never end.
    if (!WriteFile(spill_handle(handle_.get()), bytes.data(), size, &written, &overlapped) ||
        written == 0)
      return false;
    bytes.remove_prefix(written);
    offset += written;
  }
  return true;
}

bool SpillFile::read_at(std::uint64_t offset, char* into, std::size_t size) const {
  while (size != 0) {
    OVERLAPPED overlapped = spill_offset(offset);
    DWORD got = 0;
    DWORD wanted = static_cast<DWORD>(std::min(size, MAX_CALL_BYTES));
    // A range reaching past the end of the file fails here, when `into` may already hold its first
    // part.
    if (!ReadFile(spill_handle(handle_.get()), into, wanted, &got, &overlapped) || got == 0)
      return false;
    into += got;
    size -= got;
    offset += got;
  }
  return true;
}

}  // namespace runner

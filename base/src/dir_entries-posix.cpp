/*
 * Lists a folder through readdir and tells what each name is without following links. The kind
 * comes from the listing itself or, failing that, from the mode bits that a single-path lookup
 * uses too.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "base/dir_entries.h"

namespace base {
namespace {

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISLNK(mode)) return EntryKind::link;
  if (S_ISDIR(mode)) return EntryKind::directory;
  if (S_ISREG(mode)) return EntryKind::file;
  return EntryKind::other;
}

// Some file systems leave the kind out of the listing; then one look at the entry tells it.
EntryKind kind_of_entry(DIR* dir, const dirent& entry) {
  switch (entry.d_type) {
    case DT_LNK:
      return EntryKind::link;
    case DT_DIR:
      return EntryKind::directory;
    case DT_REG:
      return EntryKind::file;
    case DT_UNKNOWN:
      break;
    default:
      return EntryKind::other;
  }
  struct stat info {};
  if (::fstatat(::dirfd(dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return EntryKind::missing;  // removed since the listing
  }
  return kind_of_mode(info.st_mode);
}

}  // namespace

std::variant<std::vector<DirEntry>, OsError> list_directory(const std::filesystem::path& dir) {
  // The handle closes the folder on every return, after the returned error code has been read.
  const std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.c_str()), ::closedir);
  if (!handle) return last_os_error();
  std::vector<DirEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
    // the two apart.
    errno = 0;
    const dirent* entry = ::readdir(handle.get());
    if (entry == nullptr) {
      if (errno != 0) return last_os_error();
      return entries;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const EntryKind kind = kind_of_entry(handle.get(), *entry);
    // An entry that vanished while the folder was being read is left out.
    if (kind != EntryKind::missing) entries.push_back(DirEntry{name, kind});
  }
}

std::variant<EntryKind, OsError> entry_kind(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return kind_of_mode(info.st_mode);
  // Only ENOENT means missing; a file standing where a folder is needed (ENOTDIR) comes back as an
  // error.
  if (errno == ENOENT) return EntryKind::missing;
  return last_os_error();
}

}  // namespace base

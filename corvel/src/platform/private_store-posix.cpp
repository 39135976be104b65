/*
 * Sets the process umask and judges an existing data directory by one stat call: first its owner,
 * then foreign write access, and last foreign read access, which is removed here rather than
 * reported.
 */
#include "platform/private_store.h"

#include <sys/stat.h>
#include <unistd.h>

namespace corvel {

void make_new_files_private() {
  ::umask(S_IRWXG | S_IRWXO);
}

std::optional<UnsafeDirectory> check_private_directory(const std::filesystem::path& dir) {
  struct stat info {};
  // A missing directory ends here with nothing, as it has no owner or mode to judge.
  if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  const std::string quoted = "'" + dir.string() + "'";
  if (info.st_uid != ::geteuid()) {
    return UnsafeDirectory{"belongs to another user (uid " + std::to_string(info.st_uid) + ")",
                           "use a data directory of your own (set KRY_HOME), or take this one "
                           "over with: chown -R $(id -u) " +
                               quoted};
  }
  // Mode 0770 stops here with advice, while 0755 passes on and becomes 0700.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return UnsafeDirectory{"is writable by other users",
                           "make it private with: chmod 700 " + quoted};
  }
  // Readable by others only because an earlier version created it so: messages are private.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) ::chmod(dir.c_str(), info.st_mode & S_IRWXU);
  return std::nullopt;
}

}  // namespace corvel

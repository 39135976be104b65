/*
 * Keeps each perch as a folder of the data directory whose state lies in files: the ready marker
 * says that it is set up, info.json describes it. The store remembers only the directory path, so
 * its methods look at the disk afresh. Changes to marker and record are made under lock(), while
 * reads take no lock. Directory listings, not path lookups, decide what a perch is called, because
 * a lookup may ignore letter case.
 */
#include "store.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "base/utf8_path.h"
#include "files.h"
#include "listeners.h"

namespace corvel {
namespace {

constexpr std::size_t RECORD_LIMIT = 64 * 1024;

}  // namespace

PerchPaths::PerchPaths(const std::filesystem::path& data_dir, const Identity& identity)
    : id(identity),
      dir(data_dir / identity.str()),
      ready(dir / "ready"),
      info(dir / "info.json"),
      inbox(dir / "inbox"),
      claimed(dir / "claimed"),
      received(dir / "received"),
      rejected(dir / "rejected"),
      listeners(dir / "listeners"),
      lock(dir / "seq") {}

bool Store::is_ready(const Identity& id) const {
  const PerchPaths paths = perch(id);
  check_folders(paths);
  return has_file(paths.ready) && named_exactly(id);
}

std::vector<Identity> Store::perch_ids() const {
  require_real_folder(data_dir_);
  std::vector<Identity> ids;
  for (const auto& entry : folder_entries(data_dir_)) {
    if (entry.kind != base::EntryKind::directory) continue;
    if (auto id = Identity::parse(entry.name)) ids.push_back(std::move(*id));
  }
  // named_exactly searches this list by bisection and relies on the order.
  std::sort(ids.begin(), ids.end());
  return ids;
}

bool Store::named_exactly(const Identity& id) const {
  const auto ids = perch_ids();
  return std::binary_search(ids.begin(), ids.end(), id);
}

std::optional<Identity> Store::case_twin(const Identity& id) const {
  const auto folded = [](const std::string& text) {
    std::string result = text;
    for (char& c : result) {
      // Only ASCII letters are folded; other bytes compare as they are.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
  };
  std::optional<Identity> twin;
  for (const auto& other : perch_ids()) {
    // An exact match wins even after a twin was noted: with both Alpha and alpha on disk, neither
    // has a twin, so both can still be set up again.
    if (other == id) return std::nullopt;
    if (!twin && folded(other.str()) == folded(id.str())) twin = other;
  }
  return twin;
}

void Store::check_folders(const PerchPaths& perch) const {
  for (const auto* dir : {&data_dir_, &perch.dir, &perch.inbox, &perch.claimed, &perch.received,
                          &perch.rejected, &perch.listeners}) {
    require_real_folder(*dir);
  }
}

std::vector<Identity> Store::ready_perches() const {
  // The listing gives the names exactly as stored, so no further look at the names is needed.
  std::vector<Identity> ids = perch_ids();
  std::erase_if(ids, [this](const Identity& id) {
    const PerchPaths paths = perch(id);
    check_folders(paths);
    return !has_file(paths.ready);
  });
  return ids;
}

std::optional<PerchRecord> Store::read_record(const Identity& id) const {
  const auto text = read_file(perch(id).info, RECORD_LIMIT);
  if (!text) return std::nullopt;
  return record_from_json(*text);
}

std::optional<LockedFile> Store::lock(const PerchPaths& perch) const {
  check_folders(perch);
  // Where case is ignored, the directory test for alpha also succeeds on Alpha; the listing tells
  // them apart.
  if (!has_directory(perch.dir) || !named_exactly(perch.id)) return std::nullopt;
  try {
    return LockedFile::acquire(perch.lock);
  } catch (const std::system_error&) {
    // The directory may vanish between the test above and the opening of the lock file. That
    // counts as no perch, while a failure with the directory still present is passed on.
    if (!has_directory(perch.dir)) return std::nullopt;  // removed while we were opening it
    throw;
  }
}

void Store::setup(const Identity& id, const PerchRecord& record) const {
  const PerchPaths paths = perch(id);
  check_folders(paths);
  // This must come before make_folders, which could otherwise work inside the twin's folder.
  if (const auto twin = case_twin(id)) {
    throw StoreError("a perch named " + twin->str() + " already exists; perch names that differ " +
                     "only in letter case are one name on Windows, so choose another name");
  }
  // The folder has to exist before lock(), which returns nothing without it.
  make_folders(paths.inbox);
  const auto held = lock(paths);
  write_file_atomic(paths.info, record_to_json(record));
  if (!has_file(paths.ready)) write_file_atomic(paths.ready, "");
}

bool Store::update_record(const Identity& id,
                          const std::function<void(PerchRecord&)>& change) const {
  const PerchPaths paths = perch(id);
  const auto held = lock(paths);
  // The marker is tested under the lock, so a stop that finished first is noticed and its record
  // is not written anew.
  if (!held || !has_file(paths.ready)) return false;
  // A missing or unreadable record is replaced by a default one, which then gets its name from id.
  PerchRecord record = read_record(id).value_or(PerchRecord{});
  if (record.corvel_id.empty()) record.corvel_id = id.str();
  change(record);
  write_file_atomic(paths.info, record_to_json(record));
  return true;
}

bool Store::stop(const Identity& id) const {
  const PerchPaths paths = perch(id);
  check_folders(paths);
  // A perch named in another letter case is not this one, though the file system may say so.
  if (has_directory(paths.dir) && !named_exactly(id)) return false;
  bool was_ready = false;
  if (const auto held = lock(paths)) {
    was_ready = has_file(paths.ready);
    // The marker goes before the record, the reverse of setup, so a reader without the lock does
    // not find a ready perch whose record was already removed.
    remove_quietly(paths.ready);
    remove_quietly(paths.info);
  }
  // Runs after the lock is released, and also when no lock was obtained.
  end_listeners(paths);
  return was_ready;
}

}  // namespace corvel

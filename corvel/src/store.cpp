#include "store.h"

#include <algorithm>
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
  return has_file(perch(id).ready);
}

std::vector<Identity> Store::perch_ids() const {
  std::vector<Identity> ids;
  std::error_code error;
  for (std::filesystem::directory_iterator it(data_dir_, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_directory(error) || it->is_symlink(error)) continue;
    if (auto id = Identity::parse(base::utf8_from_path(it->path().filename())))
      ids.push_back(std::move(*id));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<Identity> Store::ready_perches() const {
  std::vector<Identity> ids = perch_ids();
  std::erase_if(ids, [this](const Identity& id) { return !is_ready(id); });
  return ids;
}

std::optional<PerchRecord> Store::read_record(const Identity& id) const {
  const auto text = read_file(perch(id).info, RECORD_LIMIT);
  if (!text) return std::nullopt;
  return record_from_json(*text);
}

std::optional<LockedFile> Store::lock(const PerchPaths& perch) const {
  if (!has_directory(perch.dir)) return std::nullopt;
  try {
    return LockedFile::acquire(perch.lock);
  } catch (const std::system_error&) {
    if (!has_directory(perch.dir)) return std::nullopt;  // removed while we were opening it
    throw;
  }
}

void Store::setup(const Identity& id, const PerchRecord& record) const {
  const PerchPaths paths = perch(id);
  std::filesystem::create_directories(paths.inbox);
  const auto held = lock(paths);
  write_file_atomic(paths.info, record_to_json(record));
  if (!has_file(paths.ready)) write_file_atomic(paths.ready, "");
}

bool Store::update_record(const Identity& id,
                          const std::function<void(PerchRecord&)>& change) const {
  const PerchPaths paths = perch(id);
  const auto held = lock(paths);
  if (!held || !has_file(paths.ready)) return false;
  PerchRecord record = read_record(id).value_or(PerchRecord{});
  if (record.corvel_id.empty()) record.corvel_id = id.str();
  change(record);
  write_file_atomic(paths.info, record_to_json(record));
  return true;
}

bool Store::stop(const Identity& id) const {
  const PerchPaths paths = perch(id);
  bool was_ready = false;
  if (const auto held = lock(paths)) {
    std::error_code error;
    was_ready = std::filesystem::remove(paths.ready, error);
    std::filesystem::remove(paths.info, error);
  }
  end_listeners(paths);
  return was_ready;
}

}  // namespace corvel

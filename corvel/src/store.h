// The data directory as a store of perches: their paths, setup, records and stop.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "identity.h"
#include "perch_record.h"
#include "platform/file_lock.h"

namespace corvel {

// The places that make up one perch inside the data directory.
struct PerchPaths {
  PerchPaths(const std::filesystem::path& data_dir, const Identity& identity);

  Identity id;
  std::filesystem::path dir;
  std::filesystem::path ready;      // empty marker: the perch is set up
  std::filesystem::path info;       // the perch record (info.json)
  std::filesystem::path inbox;      // committed messages waiting for a poll
  std::filesystem::path claimed;    // messages a poll is handing out right now
  std::filesystem::path received;   // the latest handed-out message of each sender
  std::filesystem::path rejected;   // inbox files that could not be read as messages
  std::filesystem::path listeners;  // one file per waiting poll, naming its wake-up port
  std::filesystem::path lock;       // lock file that also holds the next message number
};

// The data directory: one sub-directory per perch.
class Store {
 public:
  explicit Store(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

  const std::filesystem::path& data_dir() const { return data_dir_; }
  PerchPaths perch(const Identity& id) const { return PerchPaths(data_dir_, id); }

  // True when the perch is set up (its ready marker exists) under exactly this name: where the
  // file system ignores letter case, 'alpha' does not reach the perch 'Alpha'. Throws
  // StoreError when a folder of the perch is a link or cannot be read.
  bool is_ready(const Identity& id) const;

  // Every perch directory with a valid identity as its name, set up or not, sorted by name.
  // Links are no perches of the store.
  std::vector<Identity> perch_ids() const;

  // The perch whose name differs from id only in letter case, when no perch is named exactly
  // id: such a perch would share id's folder where the file system ignores case.
  std::optional<Identity> case_twin(const Identity& id) const;

  // Throws StoreError unless the data directory and every folder of the perch are real folders
  // (or do not exist yet), so that nothing outside the store is read, written or removed.
  void check_folders(const PerchPaths& perch) const;

  // The perches that are set up, sorted by name.
  std::vector<Identity> ready_perches() const;

  // The perch's record; nothing when it is missing or unreadable.
  std::optional<PerchRecord> read_record(const Identity& id) const;

  // Holds the perch's lock while changes are made; nothing when the perch directory does not
  // exist (the directory is never created just to lock it).
  std::optional<LockedFile> lock(const PerchPaths& perch) const;

  // Sets the perch up, or refreshes it: directories, then the record, then the ready marker,
  // so that a perch is never seen as ready before it is complete. Throws StoreError when a
  // perch whose name differs only in letter case exists (case_twin).
  void setup(const Identity& id, const PerchRecord& record) const;

  // Changes the record of a set-up perch under its lock. False when the perch is not set up.
  bool update_record(const Identity& id, const std::function<void(PerchRecord&)>& change) const;

  // Stops the perch: removes its ready marker and record and ends its waiting polls. The inbox
  // and everything else stay, so undelivered messages are kept. True when it was set up.
  bool stop(const Identity& id) const;

 private:
  // True when the data directory holds a perch folder named exactly id.
  bool named_exactly(const Identity& id) const;

  std::filesystem::path data_dir_;
};

}  // namespace corvel

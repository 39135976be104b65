/*
 * Gives the store its file access. Failed folder listings, checks and creations become StoreErrors
 * that name the folder, while the kind checks just answer false. A write fills a temporary file in
 * the target's own folder and renames it over the target; a writer that dies between the two steps
 * leaves that file behind, and remove_stale_temporaries collects it later by process number or
 * age.
 */
#include "files.h"

#include <charconv>
#include <chrono>
#include <system_error>
#include <variant>

#include "base/folders.h"
#include "base/os_error.h"
#include "base/utf8_path.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/process.h"

namespace corvel {
namespace {

bool is_kind(const std::filesystem::path& path, base::EntryKind wanted) {
  const auto kind = base::entry_kind(path);
  // A failed look-up leaves an error in the variant; testing for the kind first makes that false,
  // where std::get alone would throw.
  return std::holds_alternative<base::EntryKind>(kind) && std::get<base::EntryKind>(kind) == wanted;
}

}  // namespace

std::vector<base::DirEntry> folder_entries(const std::filesystem::path& dir) {
  auto listed = base::list_directory(dir);
  if (auto* entries = std::get_if<std::vector<base::DirEntry>>(&listed)) return std::move(*entries);
  const base::OsError error = std::get<base::OsError>(listed);
  if (base::is_not_found(error)) return {};
  throw StoreError("cannot read the folder " + base::utf8_from_path(dir) + ": " +
                   base::error_display(error));
}

void make_folders(const std::filesystem::path& dir) {
  if (const auto error = base::create_folders(dir)) {
    throw StoreError("cannot create the folder " + base::utf8_from_path(dir) + ": " +
                     base::error_display(*error));
  }
}

void remove_quietly(const std::filesystem::path& path) {
  (void)base::remove_entry(path);
}

void require_real_folder(const std::filesystem::path& dir) {
  const auto kind = base::entry_kind(dir);
  const std::string name = base::utf8_from_path(dir);
  if (const auto* error = std::get_if<base::OsError>(&kind)) {
    throw StoreError("cannot look at the folder " + name + ": " + base::error_display(*error));
  }
  switch (std::get<base::EntryKind>(kind)) {
    // A missing folder passes, since there is no link to follow and make_folders can create it
    // later.
    case base::EntryKind::missing:
    case base::EntryKind::directory:
      return;
    case base::EntryKind::link:
      throw StoreError("the store folder " + name +
                       " is a link; corvel keeps its data only in real folders of the store and "
                       "touches nothing through a link: remove the link (the next command "
                       "creates the folder again)");
    default:
      throw StoreError("the store folder " + name +
                       " is not a folder; remove it (the next command creates the folder)");
  }
}

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  // Created beside the target because a rename can replace a file in one step only within one file
  // system. It stands outside the try, as there is no temporary path to remove until it returns.
  const auto temp = create_unique_file(path.parent_path(), TEMP_PREFIX, bytes);
  try {
    if (!rename_replace(temp, path)) {
      throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                              "cannot replace " + base::utf8_from_path(path));
    }
  } catch (...) {
    remove_quietly(temp);
    throw;
  }
}

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t limit) {
  return read_file_start(path, limit);
}

bool has_file(const std::filesystem::path& path) {
  return is_kind(path, base::EntryKind::file);
}

bool has_directory(const std::filesystem::path& path) {
  return is_kind(path, base::EntryKind::directory);
}

void remove_stale_temporaries(const std::filesystem::path& dir) {
  // Every temporary file is written and renamed within moments; ten minutes is far beyond that.
  constexpr auto CERTAINLY_STALE = std::chrono::minutes(10);
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& entry : folder_entries(dir)) {
    const std::string& name = entry.name;
    if (!name.starts_with(TEMP_PREFIX) || entry.kind != base::EntryKind::file) continue;
    const auto path = dir / base::path_from_utf8(name);
    const std::string_view rest = std::string_view(name).substr(TEMP_PREFIX.size());
    Pid pid = 0;
    const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    // For ".tmp-4120-a" the number read is 4120 and parsing stops at the dash, so the file goes
    // once process 4120 has ended. In ".tmp-4120" the digits reach the end; that test must precede
    // the read of *parsed.ptr, and such a file is judged by age alone.
    const bool ended = parsed.ec == std::errc{} && parsed.ptr != rest.data() + rest.size() &&
                       *parsed.ptr == '-' && !process_alive(pid);
    std::error_code ignored;
    const auto written = std::filesystem::last_write_time(path, ignored);
    // A reused process number looks alive, so age is the second ground: eleven minutes goes, nine
    // stays. The error test comes first because a failed look-up gives no usable time.
    if (ended || (!ignored && now - written > CERTAINLY_STALE)) {
      remove_quietly(path);
    }
  }
}

}  // namespace corvel

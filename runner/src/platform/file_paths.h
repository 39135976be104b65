// Where a file setting points, worked out once before a run: an absolute path, so that a test
// that changes the current folder does not move the files, and an identity, so that two
// settings naming one file are caught before either is written.
#pragma once

#include <optional>
#include <string>

namespace runner {

// `path` made absolute against the current folder. Links and ".." are left as they are, as
// the system would follow them; a path already absolute is returned unchanged. nullopt with
// the system's reason in `error` when the current folder cannot be known.
std::optional<std::string> absolute_path(const std::string& path, std::string& error);

// A key that is equal for two paths exactly when they name one file, however spelled: through
// links, "./", "..", or (on Windows) another letter case. An existing file is known by its
// device and file number; a missing one by its folder's real path and its own name. A device
// or a pipe, which every writer shares in place, gives an empty text.
std::string file_identity(const std::string& path);

// The absolute path of the file that `path` names once every link on the way and at its end
// is followed (on Windows, junctions too): the file that writing through `path` reaches.
// nullopt with the system's reason in `error` when it does not exist or cannot be resolved.
std::optional<std::string> final_path(const std::string& path, std::string& error);

}  // namespace runner

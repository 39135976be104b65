// Where the tool keeps its data (the directory that holds every perch).
#pragma once

#include <filesystem>
#include <optional>

#include "context.h"

namespace corvel {

// The tool's data directory: "corvelery" inside KRY_HOME, or else inside ".kry" in the user's
// home (HOME, then USERPROFILE). Empty variables count as unset. Nothing when none is set.
std::optional<std::filesystem::path> find_data_dir(const EnvLookup& env);

}  // namespace corvel

// Where this process's program file is, for starting the program again as a child.
#pragma once

#include <optional>
#include <string>

namespace runner {

// The absolute path of the running program as UTF-8, or nullopt with the system's reason in
// `error` when the system cannot tell.
std::optional<std::string> self_executable_path(std::string& error);

}  // namespace runner

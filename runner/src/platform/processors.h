// How many processors this process may run on.
#pragma once

#include <cstddef>

namespace runner {

// Logical processors available to this process, or 1 when that cannot be told.
std::size_t available_processors();

}  // namespace runner

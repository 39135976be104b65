// The input the host hands its hooks (session-resume, cleanup-session) on standard input.
#pragma once

#include <optional>
#include <string>

#include "context.h"

namespace corvel {

// The session named by the hook input, a JSON object with a "session_id" string; nothing when
// the input is a terminal, blank, or names no session. Throws CommandError (bad input) for input
// that is too large or not a JSON object.
std::optional<std::string> hook_session(const Context& ctx);

}  // namespace corvel

// Finding the caller's own perch: the identity given, or the one its session set up.
#pragma once

#include <optional>
#include <string>

#include "context.h"
#include "identity.h"
#include "store.h"

namespace corvel {

// Name of the variable that ties a caller to its perch through the host session.
inline constexpr std::string_view SESSION_VARIABLE = "CORVEL_SESSION_ID";

// The outcome of looking for the caller's own perch.
struct SelfResolution {
  std::optional<Identity> id;
  std::string problem;  // why no perch was found, when id is empty
};

// The caller's perch: the explicit identity when one was given; otherwise the one set-up perch,
// not a worker, whose session_id equals CORVEL_SESSION_ID.
SelfResolution resolve_self(const Store& store, const EnvLookup& env,
                            const std::optional<Identity>& explicit_id);

// The error text for a failed resolution; example shows the command with the identity named.
std::string resolution_error(const SelfResolution& resolution, std::string_view example);

}  // namespace corvel

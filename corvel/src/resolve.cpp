/*
 * Matches the session id from the environment against the records of the perches that are set up,
 * and turns a failure into a problem text that resolution_error wraps in advice.
 */
#include "resolve.h"

#include "quoting.h"

namespace corvel {

SelfResolution resolve_self(const Store& store, const EnvLookup& env,
                            const std::optional<Identity>& explicit_id) {
  // An explicit identity is returned as it is, without asking the store whether such a perch
  // exists.
  if (explicit_id) return {explicit_id, {}};
  const auto session = env(SESSION_VARIABLE);
  // An empty value counts as unset, or it would match records whose session_id is empty.
  if (!session || session->empty()) {
    return {std::nullopt, std::string(SESSION_VARIABLE) + " is not set"};
  }
  // All matches are collected, since a second one makes the answer ambiguous and the error names
  // them all.
  std::vector<Identity> matches;
  for (const auto& id : store.ready_perches()) {
    const auto record = store.read_record(id);
    if (record && record->session_id == *session && !record->is_worker()) matches.push_back(id);
  }
  if (matches.size() == 1) return {matches.front(), {}};
  if (matches.empty())
    return {std::nullopt, "no perch belongs to session " + display_quoted(*session)};
  std::string names;
  for (const auto& id : matches) names += (names.empty() ? "" : ", ") + id.str();
  return {std::nullopt,
          "several perches belong to session " + display_quoted(*session) + " (" + names + ")"};
}

std::string resolution_error(const SelfResolution& resolution, std::string_view example) {
  return "Could not determine your perch: " + resolution.problem +
         ".\nName your perch explicitly, as in: " + std::string(example) + "\nor set " +
         std::string(SESSION_VARIABLE) +
         " to the session id recorded in your perch (see: corvel list).";
}

}  // namespace corvel

/*
 * Provides the steps commands share around their own work, and reports what it rejects as a
 * CommandError whose status tells bad input (2) from a request that could not be done (1). The
 * usual course is to parse identities, open the store, settle who the caller is, require the perch
 * to be set up, then read the body and commit. Parsing first lets a misspelt identity fail before
 * the store is opened; reading late lets an unknown target be reported without waiting for a body.
 */
#include "command_support.h"

#include "base/utf8_path.h"
#include "data_dir.h"
#include "inbox.h"
#include "listeners.h"
#include "platform/private_store.h"
#include "quoting.h"
#include "random_id.h"
#include "resolve.h"
#include "timestamp.h"

namespace corvel {

std::optional<Identity> Invocation::identity_at(std::size_t index) const {
  // A missing argument gives nothing while a malformed one throws, so callers can fall back to the
  // session without hiding a typing error: with args {"owl"}, index 1 gives nothing.
  if (index >= args.size()) return std::nullopt;
  return require_identity(args[index]);
}

Identity require_identity(std::string_view text) {
  if (auto id = Identity::parse(text)) return *id;
  throw CommandError(EXIT_BAD_INPUT, "invalid identity " + display_quoted(text) + ": " +
                                         identity_problem(text) +
                                         " (use 1 to 64 letters, digits, '.', '_' or '-')");
}

Store open_store(const Context& ctx) {
  const auto dir = find_data_dir(ctx.env);
  if (!dir) {
    throw CommandError(EXIT_BAD_INPUT,
                       "cannot find the data directory: none of KRY_HOME, HOME and USERPROFILE "
                       "is set");
  }
  // Runs before a Store exists, so a command that opens its store here does nothing in a directory
  // that fails the check.
  if (const auto unsafe = check_private_directory(*dir)) {
    throw CommandError(EXIT_NOT_DONE,
                       "the data directory " + base::utf8_from_path(*dir) + " " + unsafe->problem +
                           ": anyone who can write there can plant messages that agents act on, "
                           "or links that make corvel write elsewhere; " +
                           unsafe->fix);
  }
  return Store(*dir);
}

Identity require_self(const Store& store, const Context& ctx, const std::optional<Identity>& id,
                      std::string_view example) {
  const SelfResolution resolution = resolve_self(store, ctx.env, id);
  if (!resolution.id) throw CommandError(EXIT_NOT_DONE, resolution_error(resolution, example));
  return *resolution.id;
}

void require_ready(const Store& store, const Context& ctx, const Identity& id) {
  if (store.is_ready(id)) return;
  // The token is written before the throw, so it comes out ahead of the error message.
  ctx.err << "NO_PERCH:" << id.str() << "\n";
  throw CommandError(EXIT_NOT_DONE, "no perch " + display_quoted(id.str()) +
                                        " is set up (set it up with: corvel setup " + id.str() +
                                        ")");
}

OwnPerch require_own_perch(const Invocation& call, std::size_t index, std::string_view example) {
  // An invalid identity is reported before anything about the store.
  const std::optional<Identity> explicit_id = call.identity_at(index);
  Store store = open_store(call.ctx);
  const Identity id = require_self(store, call.ctx, explicit_id, example);
  require_ready(store, call.ctx, id);
  // The store is moved into the result, so the checks above, which use it, have to come before
  // this line.
  return {std::move(store), id};
}

std::string read_body(const Context& ctx) {
  // No value means the limit was exceeded, while empty input is a present but empty string, hence
  // two separate tests.
  auto body = ctx.in.read_all(MAX_BODY_BYTES);
  if (!body) throw CommandError(EXIT_BAD_INPUT, "the message is longer than 16 MiB");
  if (body->empty()) {
    throw CommandError(EXIT_BAD_INPUT, "the message is empty: write it to standard input");
  }
  return std::move(*body);
}

bool send_message(const Store& store, const Identity& target, const Identity& from,
                  std::string_view body, bool deferred, const std::string& re) {
  MessageHeader header;
  header.id = random_hex_id();
  header.from = from.str();
  header.deferred = deferred;
  header.sent = utc_timestamp();
  header.re = re;
  if (commit_message(store, target, header, body) != CommitOutcome::committed) return false;
  // Waking follows the commit, as a poll woken earlier could look, find nothing and go back to
  // waiting.
  if (!deferred) wake_listeners(store.perch(target));
  return true;
}

int send_to_target(const Invocation& call, bool deferred) {
  const Identity target = require_identity(call.args.at(0));
  const auto explicit_from = call.identity_at(1);
  const Store store = open_store(call.ctx);
  const Identity from = require_self(store, call.ctx, explicit_from, "corvel send TARGET YOUR_ID");
  require_ready(store, call.ctx, target);
  const std::string body = read_body(call.ctx);
  if (!send_message(store, target, from, body, deferred, "")) {
    require_ready(store, call.ctx, target);  // stopped while we were sending
  }
  call.ctx.err << "SENT:" << target.str() << "\n";
  return EXIT_OK;
}

}  // namespace corvel

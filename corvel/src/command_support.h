// What every command shares: exit statuses, the errors that end a command, the parsed command
// line, and the steps several commands take (finding the store, the caller's perch, the body).
#pragma once

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "identity.h"
#include "store.h"

namespace corvel {

// Exit statuses of every command.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_NOT_DONE = 1;   // the request could not be carried out
inline constexpr int EXIT_BAD_INPUT = 2;  // bad command line or bad input

// Ends a command with a message on standard error and an exit status.
class CommandError : public std::runtime_error {
 public:
  CommandError(int status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// A command line that does not fit the command; the usage of the command is shown with it.
class UsageError : public CommandError {
 public:
  explicit UsageError(const std::string& message) : CommandError(EXIT_BAD_INPUT, message) {}
};

// One command line, split into its positional arguments and its flags.
struct Invocation {
  Context& ctx;
  std::vector<std::string> args;  // positional arguments after the command's name
  std::set<std::string> flags;    // "--once", "--deferred", ...

  bool has(std::string_view flag) const { return flags.count(std::string(flag)) > 0; }
  // The identity spelled by the positional argument at index; nothing when there is none.
  // Throws CommandError (bad input) for an invalid identity.
  std::optional<Identity> identity_at(std::size_t index) const;
};

// Throws CommandError (bad input) when text is not a valid identity.
Identity require_identity(std::string_view text);

// The store of the data directory named by the environment; throws CommandError when no home
// directory is known.
Store open_store(const Context& ctx);

// The caller's perch (explicit identity first, then the session); throws CommandError with the
// resolution error otherwise. example shows the command with the identity named.
Identity require_self(const Store& store, const Context& ctx, const std::optional<Identity>& id,
                      std::string_view example);

// Throws CommandError after printing "NO_PERCH:" and the identity unless the perch is set up.
void require_ready(const Store& store, const Context& ctx, const Identity& id);

// The caller's own perch, for a command that acts on it, with the store it lives in.
struct OwnPerch {
  Store store;
  Identity id;
};
// The perch named by the argument at `index` when there is one, else the session's; it must
// be set up. Throws CommandError as require_self and require_ready do.
OwnPerch require_own_perch(const Invocation& call, std::size_t index, std::string_view example);

// The message body from standard input; throws CommandError when it is empty or too long.
std::string read_body(const Context& ctx);

// Commits one message and wakes the target's polls unless it is deferred. False when the target
// is not set up.
bool send_message(const Store& store, const Identity& target, const Identity& from,
                  std::string_view body, bool deferred, const std::string& re);

// The course of send and deliver: "TARGET [FROM]" on the command line, the body from standard
// input, NO_PERCH:TARGET when the target is not set up and SENT:TARGET once it is committed.
int send_to_target(const Invocation& call, bool deferred);

}  // namespace corvel

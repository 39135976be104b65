#include "hook_input.h"

#include <string_view>

#include "base/json.h"
#include "command_support.h"

namespace corvel {
namespace {

constexpr std::size_t HOOK_INPUT_LIMIT = 4 * 1024 * 1024;

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

// Input is read only when it is not a terminal, so a hook run by hand never waits for typing.
std::optional<std::string> hook_session(const Context& ctx) {
  if (ctx.in.is_terminal()) return std::nullopt;
  const auto input = ctx.in.read_all(HOOK_INPUT_LIMIT);
  if (!input) throw CommandError(EXIT_BAD_INPUT, "the hook input is larger than 4 MiB");
  if (blank(*input)) return std::nullopt;
  const auto document = base::parse_json(*input);
  if (!document || document->kind != base::JsonValue::Kind::object) {
    throw CommandError(EXIT_BAD_INPUT, "the hook input on standard input is not a JSON object");
  }
  auto session = document->string_member("session_id");
  if (session && session->empty()) return std::nullopt;
  return session;
}

}  // namespace corvel

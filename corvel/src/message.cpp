/*
 * Converts messages between their stored text and structs, and builds the text a poll hands out.
 * The first empty line ends the header; everything after it is body and is never parsed, so a body
 * may itself hold empty lines.
 */
#include "message.h"

#include "identity.h"

namespace corvel {
namespace {

constexpr std::string_view MESSAGE_MAGIC = "corvel-message 1\n";

void add_line(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).append(" ").append(value).append("\n");
}

}  // namespace

// Nothing is escaped, so a header value must not contain a line feed: it would split the line or
// end the header early.
std::string encode_message(const MessageHeader& header, std::string_view body) {
  std::string out(MESSAGE_MAGIC);
  add_line(out, "id", header.id);
  add_line(out, "from", header.from);
  add_line(out, "deferred", header.deferred ? "1" : "0");
  add_line(out, "sent", header.sent);
  if (!header.re.empty()) add_line(out, "re", header.re);
  out += "\n";
  out.append(body);
  return out;
}

std::optional<StoredMessage> decode_message(std::string_view stored) {
  if (!stored.starts_with(MESSAGE_MAGIC)) return std::nullopt;
  StoredMessage message;
  std::size_t pos = MESSAGE_MAGIC.size();
  for (;;) {
    const std::size_t end = stored.find('\n', pos);
    // A header cut off before its empty line is refused, so a caller reading only the start of a
    // file must read past the whole header.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = stored.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) break;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, space);
    // Only the first space separates, so a value may hold spaces; for a repeated key the last
    // value wins, and unknown keys are ignored.
    const std::string value(line.substr(space + 1));
    if (key == "id") message.header.id = value;
    if (key == "from") message.header.from = value;
    if (key == "deferred") message.header.deferred = value == "1";
    if (key == "sent") message.header.sent = value;
    if (key == "re") message.header.re = value;
  }
  // This also catches a missing "from" line, since an empty name is no identity.
  if (!Identity::parse(message.header.from)) return std::nullopt;
  message.body.assign(stored.substr(pos));
  return message;
}

std::string format_delivery(const StoredMessage& message) {
  std::string out = "__REPLY_TO__:" + message.header.from + "\n" + message.body;
  if (message.body.empty() || message.body.back() != '\n') out += '\n';
  return out;
}

}  // namespace corvel

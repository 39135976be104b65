// The stored form of a message (header and body) and the form a poll hands it out in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvel {

// The header of a stored message. Every value is a single line.
struct MessageHeader {
  std::string id;         // random, unique per message
  std::string from;       // the sender's identity
  bool deferred = false;  // waits for the next ordinary message instead of waking the poll
  std::string sent;       // UTC time of the send
  std::string re;         // id of the message this one answers, or empty
};

// A stored message, decoded.
struct StoredMessage {
  MessageHeader header;
  std::string body;
};

// Header and body in the stored form: a first line naming the format, "key value" lines, an
// empty line, then the body byte for byte.
std::string encode_message(const MessageHeader& header, std::string_view body);

// Decodes the stored form. When only the start of a file is given, the body is what it holds.
// Nothing when the header is incomplete or malformed.
std::optional<StoredMessage> decode_message(std::string_view stored);

// How a poll hands a message out: the line "__REPLY_TO__:" and the sender, then the body,
// ending with a line feed (one is added when the body lacks it).
std::string format_delivery(const StoredMessage& message);

}  // namespace corvel

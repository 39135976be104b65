// corvel's message-file reader. What decodes must encode back to a file that decodes to the same
// message; and any header of single-line values with a valid sender survives encoding.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "identity.h"
#include "message.h"
#include "support/check.h"

namespace {

using namespace corvel;

void require_same(const StoredMessage& actual, const StoredMessage& expected) {
  fuzz::require_equal(actual.header.id, expected.header.id, "id");
  fuzz::require_equal(actual.header.from, expected.header.from, "from");
  fuzz::require(actual.header.deferred == expected.header.deferred, "deferred");
  fuzz::require_equal(actual.header.sent, expected.header.sent, "sent");
  fuzz::require_equal(actual.header.re, expected.header.re, "re");
  fuzz::require_equal(actual.body, expected.body, "body");
}

void require_round_trip(const StoredMessage& message) {
  const std::string encoded = encode_message(message.header, message.body);
  std::optional<StoredMessage> decoded = decode_message(encoded);
  if (!decoded) fuzz::check_failed("an encoded message does not decode", fuzz::visible(encoded));
  require_same(*decoded, message);
}

// A header value is one line; cutting at the first line feed keeps the rest of the input useful.
std::string one_line(std::string text) {
  return text.substr(0, text.find('\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view stored(reinterpret_cast<const char*>(bytes), size);
  if (std::optional<StoredMessage> message = decode_message(stored)) require_round_trip(*message);

  FuzzedDataProvider data(bytes, size);
  StoredMessage made;
  made.header.deferred = data.ConsumeBool();
  made.header.id = one_line(data.ConsumeRandomLengthString());
  made.header.from = one_line(data.ConsumeRandomLengthString());
  made.header.sent = one_line(data.ConsumeRandomLengthString());
  made.header.re = one_line(data.ConsumeRandomLengthString());
  made.body = data.ConsumeRemainingBytesAsString();
  // Only a valid identity can be a sender.
  if (Identity::parse(made.header.from)) require_round_trip(made);
  return 0;
}

/*
 * Checks the stored form of a message and the form shown to its receiver. encode_message writes a
 * version line, header lines, a blank line and then the body; decode_message reverses this or
 * returns nothing. format_delivery puts the sender's name in front of the body for output.
 */
#include "message.h"

#include <runner/show_value.h>
#include <runner/test.h>

#include <string>
#include <vector>

namespace message {
namespace {

using namespace corvel;

MessageHeader header_from(const std::string& from, bool deferred = false) {
  MessageHeader header;
  header.id = "0123456789abcdef";
  header.from = from;
  header.deferred = deferred;
  header.sent = "2026-01-01T00:00:00Z";
  return header;
}

RUNNER_TEST(bodies_survive_byte_for_byte) {
  // The lengths keep the NUL byte and count each line feed. The last body imitates a header with
  // its own blank line, so decoding must end the header at the first blank line and take the rest
  // as it is.
  const std::string bodies[] = {std::string("line\n\nsecond\r\n", 14),
                                std::string("nul\0inside", 10), "no newline at end",
                                "corvel-message 1\nfrom evil\n\nlooks like a header"};
  for (const auto& body : bodies) {
    auto note = runner::note("body ", runner::show_value(body));
    MessageHeader header = header_from("sender", true);
    header.re = "fedcba9876543210";
    const auto decoded = decode_message(encode_message(header, body));
    RUNNER_CHECK(decoded.has_value());
    runner::expect_eq(decoded->body, body);
    runner::expect_eq(decoded->header.from, "sender");
    RUNNER_EXPECT(decoded->header.deferred);
    runner::expect_eq(decoded->header.id, header.id);
    runner::expect_eq(decoded->header.re, header.re);
    runner::expect_eq(decoded->header.sent, header.sent);
  }
}

RUNNER_TEST(refuses_files_that_are_not_messages) {
  // In order: empty, no version line, no blank line after the header, no sender, a sender that is
  // not a valid name, a header line without a space, and an unknown format version.
  const std::vector<std::string> files = {std::string(""),
                                          std::string("hello\n"),
                                          std::string("corvel-message 1\nfrom a\n"),
                                          std::string("corvel-message 1\ndeferred 0\n\nbody"),
                                          std::string("corvel-message 1\nfrom ../etc\n\nbody"),
                                          std::string("corvel-message 1\nfromnospace\n\nbody"),
                                          std::string("corvel-message 2\nfrom a\n\nbody")};
  for (const auto& stored : files) {
    auto note = runner::note("file ", runner::show_value(stored));
    RUNNER_EXPECT(!decode_message(stored).has_value());
  }
}

RUNNER_TEST(delivery_names_the_sender_and_ends_with_one_line_feed) {
  struct Case {
    std::string body;
    std::string shown;
  };
  // A line feed is added only where the body does not already end with one: "two\n\n" stays as it
  // is, while an empty body still gets one.
  const Case cases[] = {{"hello via tcp\n", "__REPLY_TO__:sender\nhello via tcp\n"},
                        {"no newline", "__REPLY_TO__:sender\nno newline\n"},
                        {"two\n\n", "__REPLY_TO__:sender\ntwo\n\n"},
                        {"", "__REPLY_TO__:sender\n\n"}};
  for (const auto& c : cases) {
    runner::expect_eq(format_delivery({header_from("sender"), c.body}), c.shown);
  }
}

}  // namespace
}  // namespace message

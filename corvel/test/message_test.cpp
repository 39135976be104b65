#include "message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvel {
namespace {

MessageHeader header_from(const std::string& from, bool deferred = false) {
  MessageHeader header;
  header.id = "0123456789abcdef";
  header.from = from;
  header.deferred = deferred;
  header.sent = "2026-01-01T00:00:00Z";
  return header;
}

TEST(MessageTest, BodiesSurviveByteForByte) {
  const std::string bodies[] = {std::string("line\n\nsecond\r\n", 14),
                                std::string("nul\0inside", 10), "no newline at end",
                                "corvel-message 1\nfrom evil\n\nlooks like a header"};
  for (const auto& body : bodies) {
    MessageHeader header = header_from("sender", true);
    header.re = "fedcba9876543210";
    const auto decoded = decode_message(encode_message(header, body));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->body, body);
    EXPECT_EQ(decoded->header.from, "sender");
    EXPECT_TRUE(decoded->header.deferred);
    EXPECT_EQ(decoded->header.id, header.id);
    EXPECT_EQ(decoded->header.re, header.re);
    EXPECT_EQ(decoded->header.sent, header.sent);
  }
}

TEST(MessageTest, RefusesFilesThatAreNotMessages) {
  const std::vector<std::string> files = {std::string(""),
                                          std::string("hello\n"),
                                          std::string("corvel-message 1\nfrom a\n"),
                                          std::string("corvel-message 1\ndeferred 0\n\nbody"),
                                          std::string("corvel-message 1\nfrom ../etc\n\nbody"),
                                          std::string("corvel-message 1\nfromnospace\n\nbody"),
                                          std::string("corvel-message 2\nfrom a\n\nbody")};
  for (const auto& stored : files) {
    SCOPED_TRACE(stored);
    EXPECT_FALSE(decode_message(stored).has_value());
  }
}

TEST(MessageTest, DeliveryNamesTheSenderAndEndsWithOneLineFeed) {
  struct Case {
    std::string body;
    std::string shown;
  };
  const Case cases[] = {{"hello via tcp\n", "__REPLY_TO__:sender\nhello via tcp\n"},
                        {"no newline", "__REPLY_TO__:sender\nno newline\n"},
                        {"two\n\n", "__REPLY_TO__:sender\ntwo\n\n"},
                        {"", "__REPLY_TO__:sender\n\n"}};
  for (const auto& c : cases) {
    EXPECT_EQ(format_delivery({header_from("sender"), c.body}), c.shown);
  }
}

}  // namespace
}  // namespace corvel

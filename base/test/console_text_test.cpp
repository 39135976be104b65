// UTF-8 in pieces to UTF-16: a sequence cut between pieces decodes as if it came whole, bytes
// that are not UTF-8 become U+FFFD, and code points past the basic plane become surrogate pairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/console_text.h"
#include "base/utf8.h"

namespace base {
namespace {

// All pieces through one decoder, then its end.
std::u16string decode_pieces(const std::vector<std::string>& pieces) {
  Utf8PieceDecoder decoder;
  std::u16string text;
  for (const std::string& piece : pieces) decoder.decode(piece, text);
  decoder.finish(text);
  return text;
}

// UTF-16 back to UTF-8, written apart from the decoder so that the two can check each other.
// An unpaired surrogate (which the decoder must never make) shows as "<?>".
std::string utf8_of(const std::u16string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c > 0xDBFF || i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
        bytes += "<?>";
        continue;
      }
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += static_cast<char>(0xC0 | (c >> 6));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes += static_cast<char>(0xE0 | (c >> 12));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (c >> 18));
      bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return bytes;
}

struct PiecesCase {
  const char* name;
  std::vector<std::string> pieces;
  std::u16string text;
};

const PiecesCase PIECES_CASES[] = {
    {"nothing", {}, u""},
    {"ascii in pieces", {"te", "", "st\n"}, u"test\n"},
    {"two bytes cut", {"caf\xC3", "\xA9"}, u"caf\u00E9"},
    {"three bytes cut after one", {"\xE2", "\x82\xAC"}, u"\u20AC"},
    {"three bytes one by one", {"\xE6", "\x97", "\xA5"}, u"\u65E5"},
    {"four bytes to a surrogate pair", {"\xF0\x9F\x98\x80"}, u"\U0001F600"},
    {"four bytes cut everywhere", {"\xF0", "\x9F", "\x98", "\x80!"}, u"\U0001F600!"},
    {"highest code point", {"\xF4\x8F", "\xBF\xBF"}, u"\U0010FFFF"},
    {"stray continuation byte", {"a\x80", "b"}, u"a\uFFFDb"},
    {"bytes that never occur", {"\xC0\xC1", "\xF5\xFF"}, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"surrogate in UTF-8", {"\xED", "\xA0\x80"}, u"\uFFFD\uFFFD\uFFFD"},
    {"overlong three bytes", {"\xE0\x80", "\xAF"}, u"\uFFFD\uFFFD\uFFFD"},
    {"past U+10FFFF", {"\xF4\x90\x80\x80"}, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"cut sequence ended by the next piece", {"x\xE2\x82", "y"}, u"x\uFFFDy"},
    {"cut sequence ended by a lead byte", {"\xE2\x82", "\xC3\xA9"}, u"\uFFFD\u00E9"},
    {"cut sequence at the end", {"ok\xF0\x9F\x98"}, u"ok\uFFFD"},
};

TEST(Utf8PieceDecoderTest, DecodesPieces) {
  for (const PiecesCase& c : PIECES_CASES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_pieces(c.pieces), c.text);
  }
}

TEST(Utf8PieceDecoderTest, HoldsAnIncompleteSequenceUntilTheNextPiece) {
  Utf8PieceDecoder decoder;
  std::u16string text;
  decoder.decode("caf\xC3", text);
  EXPECT_EQ(text, u"caf");
  EXPECT_TRUE(decoder.holds_incomplete());
  decoder.decode("\xA9", text);
  EXPECT_EQ(text, u"caf\u00E9");
  EXPECT_FALSE(decoder.holds_incomplete());
  // The end of the text settles what is held back; a decoder that ended starts afresh.
  decoder.decode("\xE2\x82", text);
  decoder.finish(text);
  decoder.decode("\xAC", text);
  EXPECT_EQ(text, u"caf\u00E9\uFFFD\uFFFD");
  EXPECT_FALSE(decoder.holds_incomplete());
}

// All texts of `length` bytes or fewer drawn from `alphabet`, each after `prefix`.
std::vector<std::string> all_texts(const std::string& prefix, const std::string& alphabet,
                                   std::size_t length) {
  std::vector<std::string> texts{prefix};
  for (std::size_t first = 0; texts.back().size() < prefix.size() + length;) {
    const std::size_t end = texts.size();
    for (std::size_t i = first; i < end; ++i) {
      for (const char byte : alphabet) texts.push_back(texts[i] + byte);
    }
    first = end;
  }
  return texts;
}

// Every text of up to three bytes at the edges of UTF-8's ranges, and every four-byte lead
// before three bytes at the edges of the continuation range, cut at every place: the decoder
// makes of it what lossy_utf8 makes of the whole.
TEST(Utf8PieceDecoderTest, AgreesWithLossyDecodingWhereverTheTextIsCut) {
  const std::string edges(
      "\x00\x41\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xE1\xEC\xED"
      "\xEE\xEF\xF0\xF1\xF3\xF4\xF5\xFF",
      25);
  std::vector<std::string> texts = all_texts("", edges, 3);
  for (const char lead : std::string("\xF0\xF1\xF3\xF4")) {
    for (std::string& text :
         all_texts(std::string(1, lead), "\x41\x7F\x80\x8F\x90\x9F\xA0\xBF\xC2", 3))
      texts.push_back(std::move(text));
  }
  int disagreements = 0;
  for (const std::string& bytes : texts) {
    const std::string expected = lossy_utf8(bytes);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      const std::string decoded = utf8_of(decode_pieces({bytes.substr(0, cut), bytes.substr(cut)}));
      if (decoded != expected && ++disagreements <= 5) {
        ADD_FAILURE() << "bytes of " << testing::PrintToString(bytes) << " cut at " << cut << ": "
                      << testing::PrintToString(decoded) << ", expected "
                      << testing::PrintToString(expected);
      }
    }
  }
  EXPECT_EQ(disagreements, 0);
}

}  // namespace
}  // namespace base

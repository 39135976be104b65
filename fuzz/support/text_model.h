// What a conforming reader makes of the text the reports write, modelled apart from the code
// under test: UTF-8 decoding that replaces each maximal ill-formed subpart with U+FFFD, the
// characters XML cannot carry, and the line-end and attribute normalisation of XML parsers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace fuzz {

// One form of well-formed UTF-8 sequence: the allowed range of each of its bytes.
struct SequenceForm {
  std::size_t length;
  unsigned char low[4];
  unsigned char high[4];
};

// Every well-formed UTF-8 sequence matches exactly one of these.
inline constexpr SequenceForm SEQUENCE_FORMS[] = {
    {1, {0x00}, {0x7F}},
    {2, {0xC2, 0x80}, {0xDF, 0xBF}},
    {3, {0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}},
    {3, {0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}},
    {3, {0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}},
    {3, {0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}},
    {4, {0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}},
    {4, {0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}},
    {4, {0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}},
};

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The character that starts at `bytes[at]`, or U+FFFD for the ill-formed bytes there; `length`
// is how many bytes either takes.
struct Decoded {
  char32_t code;
  std::size_t length;
  bool well_formed;
};

inline Decoded decode_at(std::string_view bytes, std::size_t at) {
  std::size_t longest_prefix = 0;
  for (const SequenceForm& form : SEQUENCE_FORMS) {
    std::size_t k = 0;
    while (k < form.length && at + k < bytes.size()) {
      auto byte = static_cast<unsigned char>(bytes[at + k]);
      if (byte < form.low[k] || byte > form.high[k]) break;
      ++k;
    }
    if (k == form.length) {
      static constexpr unsigned char lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
      char32_t code = static_cast<unsigned char>(bytes[at]) & lead_bits[k];
      for (std::size_t i = 1; i < k; ++i)
        code = (code << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
      return {code, k, true};
    }
    longest_prefix = std::max(longest_prefix, k);
  }
  return {REPLACEMENT_CHARACTER, std::max<std::size_t>(longest_prefix, 1), false};
}

inline void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
    return;
  }
  std::size_t length = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  static constexpr unsigned char lead_marks[] = {0, 0, 0xC0, 0xE0, 0xF0};
  std::string sequence(length, '\0');
  for (std::size_t i = length - 1; i > 0; --i, code >>= 6)
    sequence[i] = static_cast<char>(0x80 | (code & 0x3F));
  sequence[0] = static_cast<char>(lead_marks[length] | code);
  out += sequence;
}

inline bool is_well_formed_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    Decoded decoded = decode_at(bytes, at);
    if (!decoded.well_formed) return false;
    at += decoded.length;
  }
  return true;
}

// `bytes` as text, each character passed through `map` (which appends to the result).
template <typename Map>
std::string map_characters(std::string_view bytes, Map map) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    Decoded decoded = decode_at(bytes, at);
    map(out, decoded.code);
    at += decoded.length;
  }
  return out;
}

inline std::string lossy_text(std::string_view bytes) {
  return map_characters(bytes, [](std::string& out, char32_t code) { append_utf8(out, code); });
}

// XML 1.0 has no way to write the other control characters, nor U+FFFE and U+FFFF.
inline bool xml_can_carry(char32_t code) {
  if (code < 0x20) return code == '\t' || code == '\n' || code == '\r';
  return code != 0xFFFE && code != 0xFFFF;
}

// The characters of `bytes` as a reader finds them in an element's text: all that XML can carry
// reads back as written (a carriage return is written as a character reference, which a reader
// does not turn into a line feed).
inline std::string xml_text_as_read(std::string_view bytes) {
  return map_characters(bytes, [](std::string& out, char32_t code) {
    append_utf8(out, xml_can_carry(code) ? code : REPLACEMENT_CHARACTER);
  });
}

// The same in an attribute value: line feeds, carriage returns and tabs are written as character
// references, so none of them is normalised to a space.
inline std::string xml_attribute_as_read(std::string_view bytes) {
  return xml_text_as_read(bytes);
}

}  // namespace fuzz

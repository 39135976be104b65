// Text as failure messages show it, one piece (a character or an escape) at a time, so that a
// long text can be cut between pieces and two texts escaped alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace runner::detail {

struct EscapeStyle {
  // The quote the text stands in, escaped where the text holds it; '\0' for none.
  char quote = '"';
  // Whether a backslash shows as two: needed in quotes, where escapes must read back
  // unambiguously; lines of a diff keep paths readable instead.
  bool escape_backslash = true;
  // Every byte past ASCII as \xNN, even in valid UTF-8: for two texts of which one is not
  // valid UTF-8, so that both show their bytes the same way.
  bool ascii_only = false;
};

// The piece of a text at an offset: one byte, or a whole valid UTF-8 sequence.
struct ShownPiece {
  std::string shown;      // as it shows: itself or an escape
  std::size_t size = 0;   // the bytes of the text it stands for
  std::size_t width = 0;  // the characters it shows as (a UTF-8 sequence is one)
};

// The piece of `text` at `offset`, which must be inside it.
ShownPiece shown_piece(std::string_view text, std::size_t offset, const EscapeStyle& style);

// The whole of `text` in the style, without quotes.
std::string escaped(std::string_view text, const EscapeStyle& style);

// Text of wider code units in UTF-8. A unit that encodes no character (a lone surrogate, a
// value past U+10FFFF) takes the bytes UTF-8's pattern gives its number, which are not valid
// UTF-8 and so show escaped: two texts that differ never convert alike.
std::string utf8_of(const char16_t* units, std::size_t size);
std::string utf8_of(const char32_t* units, std::size_t size);
// wchar_t text: UTF-16 where wchar_t is two bytes, else UTF-32.
std::string wide_utf8(const wchar_t* units, std::size_t size);

// Whether `text` is valid UTF-8 (no stray, truncated, overlong or surrogate sequence, nothing
// past U+10FFFF).
bool is_valid_utf8(std::string_view text);

}  // namespace runner::detail

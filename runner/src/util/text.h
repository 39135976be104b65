// Byte strings as text: UTF-8 validation, lossy decoding and quoting.
#pragma once

#include <string>
#include <string_view>

namespace runner {

// True when `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// `bytes` decoded as UTF-8, each maximal ill-formed subsequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// `text` between double quotes, with backslash escapes for quotes, backslashes, control and
// other non-printable characters.
std::string quoted(std::string_view text);

// A place in a source file as reports show it: "path:line:column".
std::string source_position(std::string_view path, unsigned line, unsigned column);

}  // namespace runner

// Byte strings as text: UTF-8 validation, lossy decoding and quoting.
#pragma once

#include <string>
#include <string_view>

#include "base/utf8.h"

namespace runner {

// UTF-8 validation and lossy decoding come from the base library, shared with corvel and the
// suite.
using base::is_valid_utf8;
using base::lossy_utf8;

// `text` between double quotes, with backslash escapes for quotes, backslashes, control and
// other non-printable characters.
std::string quoted(std::string_view text);

// A place in a source file as reports show it: "path:line:column".
std::string source_position(std::string_view path, unsigned line, unsigned column);

}  // namespace runner

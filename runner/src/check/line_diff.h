// The lines in which two texts differ, for the failure of a comparison of multi-line texts.
#pragma once

#include <string>
#include <string_view>

#include "check/text_escape.h"

namespace runner::detail {

// The differing lines of two texts as hunks of a unified diff: "@@ -a,b +c,d @@" headers, then
// lines marked "-" (left only), "+" (right only) and " " (unchanged, up to three around each
// change), each escaped in `style`, long ones cut. Texts too large to compare line by line give
// the number of their first different line instead. Lines are joined by '\n', with none at
// either end. `left` and `right` must differ.
std::string line_diff(std::string_view left, std::string_view right, const EscapeStyle& style);

}  // namespace runner::detail

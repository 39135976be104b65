// The parameter language of terminal description strings ("%p1%d", "%?…%t…%e…%;", …).
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace runner {

// A capability string that cannot be expanded: an unknown "%" code, a text where a number is
// needed or the other way round, an unterminated constant.
class TerminfoExpandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `capability` with its "%" codes carried out for the numeric `params` (%p1 to %p9; missing
// ones are 0). Padding marks ("$<5>") are left in place. Throws TerminfoExpandError.
std::string expand_terminfo(std::string_view capability, std::span<const int> params = {});

// `expanded` without its padding marks: "$<" digits, ".", "*" or "/" and ">". A terminal
// writer that does not pad by baud rate drops them.
std::string strip_padding(std::string_view expanded);

}  // namespace runner

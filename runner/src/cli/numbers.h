// Unsigned decimal numbers as the command line and the environment settings write them.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

namespace runner {

// Why a word is not a number; error_text() gives the words the error messages use.
enum class NumberError { empty, invalid_digit, too_large };

// "cannot parse integer from empty string", "invalid digit found in string" or
// "number too large to fit in target type".
std::string_view error_text(NumberError error);

// `text` as an unsigned decimal no larger than `max`: an optional leading "+", then digits
// only. Digits are read left to right, so the first fault met decides the error.
std::variant<std::uint64_t, NumberError> parse_unsigned(std::string_view text,
                                                        std::uint64_t max = UINT64_MAX);

}  // namespace runner

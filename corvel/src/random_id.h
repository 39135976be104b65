// Random identifiers: message ids and the random half of a poll's owner token.
#pragma once

#include <string>

namespace corvel {

// A fresh random identifier of 16 hexadecimal digits.
std::string random_hex_id();

}  // namespace corvel

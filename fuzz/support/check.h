// The verdict of a harness's own checks: a failed one prints what went wrong and aborts, which
// the fuzzer reports as a crash and saves the input for.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// `bytes` with every byte outside printable ASCII as \xNN, so that a report shows it exactly.
inline std::string visible(std::string_view bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 0xF];
    }
  }
  return out;
}

[[noreturn]] inline void check_failed(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "check failed: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void require(bool holds, std::string_view what) {
  if (!holds) check_failed(what);
}

inline void require_equal(std::string_view actual, std::string_view expected,
                          std::string_view what) {
  if (actual != expected)
    check_failed(what,
                 "actual:   \"" + visible(actual) + "\"\nexpected: \"" + visible(expected) + "\"");
}

}  // namespace fuzz

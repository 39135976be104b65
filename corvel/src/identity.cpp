/*
 * Tests a name against the identity rules in a fixed order and builds an Identity only when all of
 * them pass. identity_problem returns words for the first rule broken, and Identity::parse takes
 * its empty answer as success, so the two cannot disagree.
 */
#include "identity.h"

#include <array>

namespace corvel {
namespace {

constexpr std::size_t MAX_IDENTITY_LENGTH = 64;

bool allowed_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Windows refuses these as file names, with any extension and in any letter case.
bool reserved_device_name(std::string_view text) {
  std::string base;
  // Without a dot, find gives npos and substr takes the whole text; "Con.txt" is cut to "con" and
  // matches.
  for (const char c : text.substr(0, text.find('.'))) base += lower(c);
  static constexpr std::array<std::string_view, 4> plain{"con", "prn", "aux", "nul"};
  for (const auto name : plain) {
    if (base == name) return true;
  }
  // The size test comes before base[3] is read; "com1" is refused, while "com10" has five
  // characters and passes.
  return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) &&
         base[3] >= '0' && base[3] <= '9';
}

}  // namespace

std::string identity_problem(std::string_view text) {
  if (text.empty()) return "it is empty";
  if (text.size() > MAX_IDENTITY_LENGTH) return "it is longer than 64 characters";
  for (const char c : text) {
    if (!allowed_char(c)) return "only letters, digits, '.', '_' and '-' are allowed";
  }
  // front() and back() need the text to be non-empty, which the first check has settled.
  if (text.front() == '.') return "it must not start with '.'";
  if (text.front() == '-') return "it must not start with '-'";
  if (text.back() == '.') return "it must not end with '.'";
  if (reserved_device_name(text)) return "it is a reserved device name";
  return {};
}

std::optional<Identity> Identity::parse(std::string_view text) {
  if (!identity_problem(text).empty()) return std::nullopt;
  return Identity(std::string(text));
}

}  // namespace corvel

// Perch identities: the names agents register, and the rules a name must follow.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvel {

// A perch identity. Identities become directory names, so only a plain, portable set of
// characters is accepted: 1 to 64 letters, digits, '.', '_' and '-', not starting with '.' or
// '-', not ending with '.', and none of the device names that Windows reserves.
class Identity {
 public:
  // The identity spelled by text, or nothing when text breaks the rules.
  static std::optional<Identity> parse(std::string_view text);

  const std::string& str() const { return value_; }

  friend bool operator==(const Identity&, const Identity&) = default;
  friend auto operator<=>(const Identity&, const Identity&) = default;

 private:
  explicit Identity(std::string value) : value_(std::move(value)) {}
  std::string value_;
};

// Why text is not a valid identity, in a few words; empty when it is valid.
std::string identity_problem(std::string_view text);

}  // namespace corvel

// A small JSON reader and the escaping of JSON strings, for perch records and hook input.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

struct JsonMember;

// A parsed JSON value. Numbers keep their text, so nothing is lost to rounding.
struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };

  Kind kind = Kind::null;
  bool boolean = false;
  std::string text;  // the decoded string, or the number as written
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;  // in document order

  // The first member called name of an object; nothing for other kinds or a missing member.
  const JsonValue* member(std::string_view name) const;

  // The member called name when it is a string.
  std::optional<std::string> string_member(std::string_view name) const;
};

// One member of an object. A vector may hold a type that is completed later, a pair may not.
struct JsonMember {
  std::string name;
  JsonValue value;
};

// Parses a complete JSON document (surrounding whitespace allowed). Nothing when the text is not
// well-formed JSON or nests deeper than 64 levels.
std::optional<JsonValue> parse_json(std::string_view text);

// text as a JSON string literal, quotes included.
std::string json_quote(std::string_view text);

}  // namespace corvel

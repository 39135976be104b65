/*
 * Parses JSON text into a tree of values by recursive descent and quotes strings for output. One
 * position moves forward through the text: each parse function starts at the first character of
 * its construct and leaves the position just after it. A false result from any of them travels up
 * to document(), which then gives no value, so a half-filled tree never gets out.
 */
#include "base/json.h"

#include <cstdio>

#include "base/utf8.h"

namespace base {
namespace {

// The outermost value has depth 0, so 65 nested arrays parse when the innermost is empty, and a
// value inside that one is refused.
constexpr int MAX_DEPTH = 64;

class Parser {
 public:
  Parser(std::string_view text, LoneSurrogate lone_surrogate)
      : text_(text), lone_surrogate_(lone_surrogate) {}

  std::optional<JsonValue> document() {
    JsonValue value;
    skip_space();
    if (!parse_value(value, 0)) return std::nullopt;
    skip_space();
    // Anything but white space after the value makes the whole text invalid.
    if (pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  // The '\0' at the end matches no construct, so callers can compare without testing for the end
  // first.
  char peek() const { return at_end() ? '\0' : text_[pos_]; }

  void skip_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
      ++pos_;
    }
  }

  bool literal(std::string_view word) {
    // The position never exceeds the text's size, so substr cannot throw; near the end it gives a
    // shorter piece, which does not match.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool parse_value(JsonValue& value, int depth) {
    if (depth > MAX_DEPTH) return false;
    switch (peek()) {
      case '{':
        return parse_object(value, depth);
      case '[':
        return parse_array(value, depth);
      case '"':
        value.kind = JsonValue::Kind::string;
        return parse_string(value.text);
      case 't':
        value.kind = JsonValue::Kind::boolean;
        value.boolean = true;
        return literal("true");
      case 'f':
        value.kind = JsonValue::Kind::boolean;
        return literal("false");
      case 'n':
        value.kind = JsonValue::Kind::null;
        return literal("null");
      // Any other character, the end of the text included, lands here and fails in parse_number
      // for want of a digit.
      default:
        value.kind = JsonValue::Kind::number;
        return parse_number(value.text);
    }
  }

  bool parse_object(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::object;
    ++pos_;
    skip_space();
    if (peek() == '}') return ++pos_, true;
    for (;;) {
      std::string name;
      skip_space();
      // A name must follow each comma, so {"a":1,} is refused.
      if (peek() != '"' || !parse_string(name)) return false;
      skip_space();
      if (peek() != ':') return false;
      ++pos_;
      skip_space();
      JsonValue member;
      if (!parse_value(member, depth + 1)) return false;
      // Repeated names are all kept, in the order of the text.
      value.members.push_back({std::move(name), std::move(member)});
      skip_space();
      if (peek() == '}') return ++pos_, true;
      if (peek() != ',') return false;
      ++pos_;
    }
  }

  bool parse_array(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::array;
    ++pos_;
    skip_space();
    if (peek() == ']') return ++pos_, true;
    for (;;) {
      skip_space();
      JsonValue item;
      // After a comma a ']' is no value, so [1,] fails here.
      if (!parse_value(item, depth + 1)) return false;
      value.items.push_back(std::move(item));
      skip_space();
      if (peek() == ']') return ++pos_, true;
      if (peek() != ',') return false;
      ++pos_;
    }
  }

  bool digits() {
    const std::size_t start = pos_;
    while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    return pos_ > start;
  }

  bool parse_number(std::string& out) {
    const std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    // A leading zero stands alone: 012 is read as 0, and the caller then refuses the 1 left
    // behind.
    if (peek() == '0') {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    if (peek() == '.') {
      ++pos_;
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!digits()) return false;
    }
    // The number stays as written, so no digits are lost and no size overflows here.
    out.assign(text_.substr(start, pos_ - start));
    return true;
  }

  bool hex4(unsigned& code) {
    if (pos_ + 4 > text_.size()) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  bool unicode_escape(std::string& out) {
    unsigned code = 0;
    if (!hex4(code)) return false;
    if (code >= 0xd800 && code < 0xdc00) {
      const std::size_t before = pos_;
      unsigned low = 0;
      if (literal("\\u") && hex4(low) && low >= 0xdc00 && low < 0xe000) {
        code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
      } else {
        pos_ = before;  // whatever follows is read on its own
      }
    }
    // Still a surrogate here means it had no partner: the caller's choice decides between failing
    // and U+FFFD.
    if (code >= 0xd800 && code < 0xe000) {
      if (lone_surrogate_ == LoneSurrogate::REFUSE) return false;
      code = 0xfffd;
    }
    append_utf8(out, static_cast<char32_t>(code));
    return true;
  }

  bool escape(std::string& out) {
    const char c = peek();
    ++pos_;
    switch (c) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        return unicode_escape(out);
      default:
        return false;
    }
  }

  bool parse_string(std::string& out) {
    ++pos_;  // opening quote
    while (!at_end()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      // Raw control characters must be escaped in JSON. The cast keeps UTF-8 bytes, negative where
      // char is signed, from counting as such.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
      } else if (at_end() || !escape(out)) {
        return false;
      }
    }
    return false;
  }

  std::string_view text_;
  LoneSurrogate lone_surrogate_;
  std::size_t pos_ = 0;
};

}  // namespace

// The first match wins when a name is repeated. The pointer leads into this value and is good only
// while it lives unchanged.
const JsonValue* JsonValue::member(std::string_view name) const {
  if (kind != Kind::object) return nullptr;
  for (const auto& [key, value] : members) {
    if (key == name) return &value;
  }
  return nullptr;
}

// A missing member and one of another kind both give nullopt; an empty string is still returned.
std::optional<std::string> JsonValue::string_member(std::string_view name) const {
  const JsonValue* value = member(name);
  if (value == nullptr || value->kind != Kind::string) return std::nullopt;
  return value->text;
}

std::optional<JsonValue> parse_json(std::string_view text, LoneSurrogate lone_surrogate) {
  return Parser(text, lone_surrogate).document();
}

std::string json_quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace base

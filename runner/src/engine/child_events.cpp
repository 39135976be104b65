#include "engine/child_events.h"

#include <charconv>
#include <map>
#include <utility>

#include "util/text.h"

namespace runner {
namespace {

// A member of a flat JSON object: a decoded string, or the text of any other scalar.
struct JsonMember {
  bool is_string = false;
  std::string text;
};
using JsonObject = std::map<std::string, JsonMember, std::less<>>;

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Reads one flat JSON object (scalar members only, which is all an event line holds) that
// spans the whole of its text but for surrounding white space.
class FlatJsonParser {
 public:
  explicit FlatJsonParser(std::string_view text) : text_(text) {}

  std::optional<JsonObject> object() {
    JsonObject members;
    if (!skip_then('{')) return std::nullopt;
    if (!skip_then('}')) {
      do {
        std::optional<std::string> name;
        skip_space();
        if (!(name = string()) || !skip_then(':')) return std::nullopt;
        std::optional<JsonMember> value = member_value();
        if (!value) return std::nullopt;
        members.insert_or_assign(std::move(*name), std::move(*value));
      } while (skip_then(','));
      if (!skip_then('}')) return std::nullopt;
    }
    skip_space();
    if (pos_ != text_.size()) return std::nullopt;
    return members;
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\n')) {
      ++pos_;
    }
  }
  bool skip_then(char expected) {
    skip_space();
    if (pos_ >= text_.size() || text_[pos_] != expected) return false;
    ++pos_;
    return true;
  }

  std::optional<JsonMember> member_value() {
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == '"') {
      std::optional<std::string> text = string();
      if (!text) return std::nullopt;
      return JsonMember{true, std::move(*text)};
    }
    std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' && text_[pos_] != ' ') {
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    return JsonMember{false, std::string(text_.substr(start, pos_ - start))};
  }

  std::optional<unsigned> hex4() {
    if (text_.size() - pos_ < 4) return std::nullopt;
    unsigned value = 0;
    auto [end, error] = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, value, 16);
    if (error != std::errc() || end != text_.data() + pos_ + 4) return std::nullopt;
    pos_ += 4;
    return value;
  }

  // After "\u": one code point, from a surrogate pair when it takes two escapes.
  bool unicode_escape(std::string& out) {
    std::optional<unsigned> unit = hex4();
    if (!unit) return false;
    char32_t code = *unit;
    if (code >= 0xD800 && code < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
      std::size_t before = pos_;
      pos_ += 2;
      std::optional<unsigned> low = hex4();
      if (low && *low >= 0xDC00 && *low < 0xE000) {
        code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
      } else {
        pos_ = before;
      }
    }
    if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;  // a lone surrogate
    append_utf8(out, code);
    return true;
  }

  bool escape(std::string& out) {
    if (pos_ >= text_.size()) return false;
    char c = text_[pos_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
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

  // A string starting at the current position (its opening quote).
  std::optional<std::string> string() {
    if (pos_ >= text_.size() || text_[pos_] != '"') return std::nullopt;
    ++pos_;
    std::string out;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
      } else if (!escape(out)) {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::optional<std::string> string_member(const JsonObject& object, std::string_view name) {
  auto it = object.find(name);
  if (it == object.end() || !it->second.is_string) return std::nullopt;
  return it->second.text;
}

std::optional<double> number_member(const JsonObject& object, std::string_view name) {
  auto it = object.find(name);
  if (it == object.end() || it->second.is_string) return std::nullopt;
  const std::string& text = it->second.text;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool is_result_event(std::string_view event) {
  return event == "ok" || event == "failed" || event == "ignored";
}

// Every event line starts so; the first such start from which the rest of the line reads as
// an event object is where the event begins.
constexpr std::string_view EVENT_START = "{ \"type\": ";

}  // namespace

ChildEventReader::ChildEventReader(std::string_view test_name)
    : test_name_(lossy_utf8(test_name)) {}  // as the event's "name" member spells it

std::string ChildEventReader::feed(std::string_view bytes) {
  std::string rest;
  for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos;) {
    partial_.append(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
    rest += take_line(partial_);
    partial_.clear();
  }
  partial_.append(bytes);
  return rest;
}

std::string ChildEventReader::finish() {
  std::string rest = std::move(partial_);
  partial_.clear();
  return rest;
}

std::string ChildEventReader::take_line(std::string_view line) {
  for (std::size_t start = line.find(EVENT_START); start != std::string_view::npos;
       start = line.find(EVENT_START, start + 1)) {
    std::optional<JsonObject> object = FlatJsonParser(line.substr(start)).object();
    if (!object || !string_member(*object, "type")) continue;
    std::optional<std::string> event = string_member(*object, "event");
    if (!result_ && string_member(*object, "type") == "test" && event && is_result_event(*event) &&
        string_member(*object, "name") == test_name_) {
      result_ = ChildResult{*event, string_member(*object, "stdout").value_or(""),
                            string_member(*object, "message"), string_member(*object, "reason"),
                            number_member(*object, "exec_time")};
    }
    return std::string(line.substr(0, start));
  }
  return std::string(line) + '\n';
}

}  // namespace runner

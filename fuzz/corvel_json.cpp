// The base library's JSON reader, which corvel reads with, against a real JSON parser
// (nlohmann/json): both accept the same documents, but for the reader's depth limit and its
// passing of string bytes as they are, and read the same values. corvel's own writers must
// produce what the reader reads back.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/json.h"
#include "perch_record.h"
#include "support/check.h"
#include "support/text_model.h"

namespace {

using namespace corvel;

constexpr std::size_t MAX_DEPTH = 64;  // of a value below the document's top one

// The reader's value as the real parser has it: numbers read from their text by the same
// parser, and of repeated members the last one, as the real parser keeps them.
nlohmann::json as_reference(const base::JsonValue& value) {
  switch (value.kind) {
    case base::JsonValue::Kind::null:
      return nullptr;
    case base::JsonValue::Kind::boolean:
      return value.boolean;
    case base::JsonValue::Kind::number:
      return nlohmann::json::parse(value.text);
    case base::JsonValue::Kind::string:
      return value.text;
    case base::JsonValue::Kind::array: {
      nlohmann::json array = nlohmann::json::array();
      for (const base::JsonValue& item : value.items) array.push_back(as_reference(item));
      return array;
    }
    case base::JsonValue::Kind::object: {
      nlohmann::json object = nlohmann::json::object();
      for (const base::JsonMember& member : value.members)
        object[member.name] = as_reference(member.value);
      return object;
    }
  }
  fuzz::check_failed("a value of no known kind");
}

std::size_t depth_of(const nlohmann::json& value) {
  std::size_t deepest = 0;
  if (value.is_structured())
    for (const nlohmann::json& item : value) deepest = std::max(deepest, depth_of(item) + 1);
  return deepest;
}

// The real parser's verdict: the value, or why it has none.
struct Reference {
  std::optional<nlohmann::json> value;
  bool out_of_range = false;  // a number beyond a double: a limit of that parser alone
};

Reference reference_parse(std::string_view text) {
  // That parser takes a NUL byte for the end of the input; no JSON text holds one.
  if (text.find('\0') != std::string_view::npos) return {std::nullopt, false};
  try {
    return {nlohmann::json::parse(text), false};
  } catch (const nlohmann::json::out_of_range&) {
    return {std::nullopt, true};
  } catch (const nlohmann::json::parse_error&) {
    return {std::nullopt, false};
  }
}

void compare_with_reference(std::string_view text, const std::optional<base::JsonValue>& read) {
  // The real parser skips a byte order mark, which corvel's files never start with.
  if (text.starts_with("\xEF\xBB\xBF")) return;
  Reference reference = reference_parse(text);
  if (reference.out_of_range) return;
  if (reference.value) {
    if (!read) {
      fuzz::require(depth_of(*reference.value) > MAX_DEPTH,
                    "a valid document within the depth limit");
      return;
    }
    fuzz::require(as_reference(*read) == *reference.value, "the same value as the real parser");
  } else if (read) {
    // Strings are bytes to the reader; the real parser insists on UTF-8.
    fuzz::require(!fuzz::is_well_formed_utf8(text), "a document the real parser rejects");
  }
}

// The same tree: kinds, texts and truth values, items and members in order.
bool same_tree(const base::JsonValue& a, const base::JsonValue& b) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text ||
      a.items.size() != b.items.size() || a.members.size() != b.members.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!same_tree(a.items[i], b.items[i])) return false;
  }
  for (std::size_t i = 0; i < a.members.size(); ++i) {
    if (a.members[i].name != b.members[i].name ||
        !same_tree(a.members[i].value, b.members[i].value)) {
      return false;
    }
  }
  return true;
}

// Reading a surrogate escape without its partner as U+FFFD only lets more documents through:
// what the strict reading reads, the lenient one reads the same, and it reads more only where
// the text has a \u escape.
void check_lenient(std::string_view text, const std::optional<base::JsonValue>& strict) {
  const std::optional<base::JsonValue> lenient =
      base::parse_json(text, base::LoneSurrogate::REPLACE);
  if (strict) {
    fuzz::require(lenient && same_tree(*lenient, *strict), "the same value when read leniently");
  } else if (lenient) {
    fuzz::require(text.find("\\u") != std::string_view::npos,
                  "a document read leniently only for a surrogate escape");
  }
}

void check_quoted(const std::string& text) {
  std::optional<base::JsonValue> again = base::parse_json(base::json_quote(text));
  fuzz::require(again && again->kind == base::JsonValue::Kind::string, "a quoted string reads");
  fuzz::require_equal(again->text, text, "a quoted string reads back unchanged");
}

// Every string of the document, member names included, survives corvel's own quoting.
void check_quoting(const base::JsonValue& value) {
  if (value.kind == base::JsonValue::Kind::string) check_quoted(value.text);
  for (const base::JsonValue& item : value.items) check_quoting(item);
  for (const base::JsonMember& member : value.members) {
    check_quoted(member.name);
    check_quoting(member.value);
  }
}

void require_same(const PerchRecord& actual, const PerchRecord& expected) {
  fuzz::require_equal(actual.corvel_id, expected.corvel_id, "corvel_id");
  fuzz::require(actual.pid == expected.pid, "pid");
  fuzz::require_equal(actual.mode, expected.mode, "mode");
  fuzz::require_equal(actual.started, expected.started, "started");
  fuzz::require_equal(actual.session_id, expected.session_id, "session_id");
  fuzz::require_equal(actual.state, expected.state, "state");
}

// A record read from the document is written and read back unchanged.
void check_record(std::string_view text) {
  std::optional<PerchRecord> record = record_from_json(text);
  if (!record) return;
  const std::string written = record_to_json(*record);
  std::optional<PerchRecord> again = record_from_json(written);
  if (!again) fuzz::check_failed("a written record does not read", fuzz::visible(written));
  require_same(*again, *record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  std::optional<base::JsonValue> read = base::parse_json(text);
  compare_with_reference(text, read);
  check_lenient(text, read);
  if (read) check_quoting(*read);
  check_record(text);
  return 0;
}

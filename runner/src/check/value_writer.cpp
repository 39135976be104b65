// The texts of values described through runner/detail/value_ref.h.
#include "check/value_writer.h"

#include <cstring>
#include <ostream>
#include <sstream>
#include <utility>

#include "check/compared_side.h"
#include "check/text_escape.h"
#include "runner/check.h"
#include "runner/show_value.h"

namespace runner::detail {

// As a side, just the view is kept, so the bytes must stay alive at least until take_side has run.
// Otherwise they are quoted and escaped at once.
void ValueWriter::text(std::string_view bytes) {
  if (as_side_) {
    kind_ = Kind::text;
    text_ = bytes;
  } else {
    shown_ += quoted_text(bytes);
  }
}

// For bytes that a conversion has just made: a view of them would dangle once the caller returns,
// so the side takes over the string itself.
void ValueWriter::owned_text(std::string bytes) {
  if (as_side_) {
    kind_ = Kind::owned_text;
    owned_ = std::move(bytes);
  } else {
    shown_ += quoted_text(bytes);
  }
}

// The deleter is given the same ops that opened the cursor, so opening and closing stay matched on
// every way out of the caller's scope.
RangeCursorPtr open_cursor(RangeRef range) {
  return RangeCursorPtr(range.ops->open(range.range), CursorCloser{range.ops});
}

void ValueWriter::range(RangeRef range) {
  if (as_side_) {
    kind_ = Kind::walked_range;
    range_ = range;
    return;
  }
  // Sides have returned above, so the list goes straight into shown_, and the is_range flag makes
  // no difference here.
  begin_list(range.ops->keyed ? "{" : "[", range.ops->keyed ? "}" : "]", false);
  for (RangeCursorPtr cursor = open_cursor(range); !range.ops->at_end(cursor.get());
       range.ops->next(cursor.get())) {
    range.ops->write(*this, cursor.get());
  }
  end_list();
}

// One element as it shows inside its range. A side writer with a range open stores each item by
// itself in elements_, so take_item gets the element without brackets or separator: key 1 with
// value 2 gives "1: 2". The brackets passed here just put the writer in that state.
std::string element_text(RangeRef range, const void* cursor) {
  ValueWriter writer(true);
  writer.begin_list("[", "]", true);
  range.ops->write(writer, cursor);
  return writer.take_item();
}

// As a side, a range writes nothing yet: its items gather in elements_, and keyed_ remembers which
// opening bracket take_side has to put back. Other lists, tuples included, are written into shown_
// even as a side. The pointer `close` is kept until the list ends, so it must outlive the writer's
// use of it; the callers here pass literals.
void ValueWriter::begin_list(const char* open, const char* close, bool is_range) {
  close_ = close;
  if (as_side_ && is_range) {
    kind_ = Kind::range;
    keyed_ = std::string_view(open) == "{";
  } else {
    shown_ += open;
  }
  first_ = true;
}

void ValueWriter::add_item(std::string shown) {
  if (kind_ == Kind::range) {
    elements_.push_back(std::move(shown));
    return;
  }
  // One flag is enough although lists nest, because a nested value is rendered by a writer of its
  // own and arrives here as finished text. Items 1 and 2 of a tuple become "(1, 2)".
  if (!first_) shown_ += ", ";
  first_ = false;
  shown_ += shown;
}

void ValueWriter::end_list() {
  if (kind_ != Kind::range) shown_ += close_;
}

// Moves the collected parts out, so call it once, after the value has been described in full.
ComparedSide ValueWriter::take_side() {
  switch (kind_) {
    case Kind::text:
      return ComparedSide::text(text_);
    case Kind::owned_text:
      return ComparedSide::owned_text(std::move(owned_));
    case Kind::walked_range:
      return ComparedSide::range(range_);
    case Kind::range: {
      // A list written element by element, not through a cursor: shown whole.
      std::string shown = keyed_ ? "{" : "[";
      // Keyed elements "1: 2" and "3: 4" come out as "{1: 2, 3: 4}"; with no elements just the two
      // brackets remain.
      for (std::size_t i = 0; i < elements_.size(); ++i) {
        shown += (i == 0 ? "" : ", ") + elements_[i];
      }
      return ComparedSide::value(shown + close_);
    }
    case Kind::value:
      break;
  }
  return ComparedSide::value(std::move(shown_));
}

void write_bool(ValueWriter& writer, bool value) {
  writer.append(value ? "true" : "false");
}

void write_null(ValueWriter& writer) {
  writer.append("nullptr");
}

void write_char(ValueWriter& writer, char value) {
  writer.append(quoted_char(value));
}

void write_signed(ValueWriter& writer, long long value) {
  writer.append(std::to_string(value));
}

void write_unsigned(ValueWriter& writer, unsigned long long value) {
  writer.append(std::to_string(value));
}

void write_float(ValueWriter& writer, float value) {
  writer.append(float_text(value));
}

void write_float(ValueWriter& writer, double value) {
  writer.append(float_text(value));
}

void write_float(ValueWriter& writer, long double value) {
  writer.append(float_text(value));
}

namespace {

// A character of a wider type, by its UTF-8, in single quotes as quoted_char has it.
std::string quoted_character(const std::string& bytes) {
  EscapeStyle style;
  style.quote = '\'';
  return '\'' + escaped(bytes, style) + '\'';
}

}  // namespace

void write_char(ValueWriter& writer, wchar_t value) {
  writer.append(quoted_character(wide_utf8(&value, 1)));
}

// A lone byte past ASCII is not a whole UTF-8 sequence, so it shows escaped: 0xe9 gives '\xe9'.
void write_char(ValueWriter& writer, char8_t value) {
  writer.append(quoted_character(std::string(1, static_cast<char>(value))));
}

// Half of a surrogate pair has no character of its own and shows as escaped bytes: 0xd800 gives
// '\xed\xa0\x80'.
void write_char(ValueWriter& writer, char16_t value) {
  writer.append(quoted_character(utf8_of(&value, 1)));
}

void write_char(ValueWriter& writer, char32_t value) {
  writer.append(quoted_character(utf8_of(&value, 1)));
}

// Narrow text needs no conversion, so it is passed on as a view of the caller's bytes, with any
// null bytes inside it counted by `size`.
void write_text(ValueWriter& writer, const char* data, std::size_t size) {
  writer.text(std::string_view(data, size));
}

void write_text(ValueWriter& writer, const wchar_t* data, std::size_t size) {
  writer.owned_text(wide_utf8(data, size));
}

void write_text(ValueWriter& writer, const char8_t* data, std::size_t size) {
  writer.owned_text(std::string(reinterpret_cast<const char*>(data), size));
}

void write_text(ValueWriter& writer, const char16_t* data, std::size_t size) {
  writer.owned_text(utf8_of(data, size));
}

void write_text(ValueWriter& writer, const char32_t* data, std::size_t size) {
  writer.owned_text(utf8_of(data, size));
}

// The operator writes to a fresh stream, so format flags it sets cannot carry over to another
// value. Its output is appended as it is, neither quoted nor escaped.
void write_streamed(ValueWriter& writer, StreamRef value) {
  std::ostringstream out;
  value.write(out, value.object);
  writer.append(out.str());
}

// Null stands for an empty optional. A held value goes through shown_value and so counts as one
// level of nesting; the text a reads optional("a").
void write_optional(ValueWriter& writer, const ValueRef* held) {
  writer.append(held != nullptr ? "optional(" + shown_value(*held) + ")" : "nullopt");
}

// Null stands for a variant without a value; otherwise the held alternative shows bare, with no
// sign of which one it is.
void write_variant(ValueWriter& writer, const ValueRef* held) {
  writer.append(held != nullptr ? shown_value(*held) : "valueless_by_exception");
}

void write_range(ValueWriter& writer, RangeRef range) {
  writer.range(range);
}

// Starts a range whose elements the caller pushes one by one, unlike write_range, which leaves the
// walking to a cursor. Elements follow through write_element or write_keyed_element, and end_range
// closes the list.
void begin_range(ValueWriter& writer, bool keyed) {
  writer.begin_list(keyed ? "{" : "[", keyed ? "}" : "]", true);
}

void write_element(ValueWriter& writer, ValueRef element) {
  writer.add_item(shown_value(element));
}

void write_keyed_element(ValueWriter& writer, ValueRef key, ValueRef value) {
  writer.add_item(shown_value(key) + ": " + shown_value(value));
}

void end_range(ValueWriter& writer) {
  writer.end_list();
}

// Not marked as a range, so a tuple is plain text even as a side of a comparison.
void begin_tuple(ValueWriter& writer) {
  writer.begin_list("(", ")", false);
}

void write_tuple_part(ValueWriter& writer, ValueRef part) {
  writer.add_item(shown_value(part));
}

void end_tuple(ValueWriter& writer) {
  writer.end_list();
}

void write_empty(ValueWriter& writer, const std::type_info& type) {
  writer.append(empty_value_text(type));
}

void write_bytes(ValueWriter& writer, const void* data, std::size_t size) {
  writer.append(hex_bytes(data, size));
}

void write_type_name(ValueWriter& writer, const std::type_info& type) {
  writer.append(type_name(type));
}

namespace {

// Values nested deeper than this show as "...": a range whose elements are ranges of its own
// type (or a structure that holds itself) would otherwise be shown until the stack ran out.
constexpr int DEEPEST_VALUE = 24;

// Per thread, so values being shown on one thread do not use up the depth of another.
thread_local int value_depth = 0;

// Counts a level for as long as it lives, so the depth is restored on the early return and when
// describing a value throws. A copy would decrement without having incremented, hence no copying.
struct Deeper {
  Deeper() { ++value_depth; }
  ~Deeper() { --value_depth; }
  Deeper(const Deeper&) = delete;
  Deeper& operator=(const Deeper&) = delete;
};

}  // namespace

// Recursion runs through here: describing a value calls the write functions, which call back for
// each nested part, and every level gets its own writer.
std::string shown_value(ValueRef value) {
  Deeper deeper;
  // The guard has already counted this value, so the outermost one is at depth 1, values down to
  // depth 24 are shown in full, and one at 25 becomes "...".
  if (value_depth > DEEPEST_VALUE) return "...";
  ValueWriter writer(false);
  value.describe(writer, value.object);
  return writer.take_shown();
}

// Both values are described directly, not through shown_value, so that text and ranges keep their
// parts for the comparison. The top level therefore adds nothing to the depth.
std::string compared_values_of(ValueRef left, ValueRef right) {
  ValueWriter left_writer(true);
  left.describe(left_writer, left.object);
  ValueWriter right_writer(true);
  right.describe(right_writer, right.object);
  ComparedSide left_side = left_writer.take_side();
  ComparedSide right_side = right_writer.take_side();
  // Types are named just when both are known and differ, where two values could otherwise read
  // alike.
  if (left.type != nullptr && right.type != nullptr && *left.type != *right.type) {
    left_side.name_type(type_name(*left.type));
    right_side.name_type(type_name(*right.type));
  }
  return compared_sides(left_side, right_side);
}

ValuesText compared_values_text(ValueRef left, ValueRef right) {
  std::string text = compared_values_of(left, right);
  ValuesText values;
  // The text leaves as a bare array owned by the result; the extra byte holds the terminating
  // null, which c_str guarantees and the copy includes.
  values.text_ = new char[text.size() + 1];
  std::memcpy(values.text_, text.c_str(), text.size() + 1);
  return values;
}

// Must stay the counterpart of the new[] in compared_values_text; a null pointer is accepted, as
// delete[] ignores it.
void ValuesText::release(char* text) noexcept {
  delete[] text;
}

// These overloads forward to the stream's own operators, so its flags apply: true prints as 1
// unless boolalpha is set.
void stream_builtin(std::ostream& out, bool value) {
  out << value;
}
void stream_builtin(std::ostream& out, char value) {
  out << value;
}
// Prints as a character, not a number: 65 gives A in ASCII.
void stream_builtin(std::ostream& out, signed char value) {
  out << value;
}
void stream_builtin(std::ostream& out, unsigned char value) {
  out << value;
}
void stream_builtin(std::ostream& out, short value) {
  out << value;
}
void stream_builtin(std::ostream& out, unsigned short value) {
  out << value;
}
void stream_builtin(std::ostream& out, int value) {
  out << value;
}
void stream_builtin(std::ostream& out, unsigned value) {
  out << value;
}
void stream_builtin(std::ostream& out, long value) {
  out << value;
}
void stream_builtin(std::ostream& out, unsigned long value) {
  out << value;
}
void stream_builtin(std::ostream& out, long long value) {
  out << value;
}
void stream_builtin(std::ostream& out, unsigned long long value) {
  out << value;
}
void stream_builtin(std::ostream& out, float value) {
  out << value;
}
void stream_builtin(std::ostream& out, double value) {
  out << value;
}
void stream_builtin(std::ostream& out, long double value) {
  out << value;
}
// Prints the address, not what it points to.
void stream_builtin(std::ostream& out, const void* value) {
  out << value;
}
void stream_builtin(std::ostream& out, std::nullptr_t value) {
  out << value;
}
// Reads up to the terminating null, so the pointer must lead to a null-terminated string.
void stream_builtin(std::ostream& out, const char* value) {
  out << value;
}
void stream_builtin(std::ostream& out, const signed char* value) {
  out << value;
}
void stream_builtin(std::ostream& out, const unsigned char* value) {
  out << value;
}
// Written by length, so the text needs no terminator and null bytes inside it are kept.
void stream_text(std::ostream& out, TextRef text) {
  out << std::string_view(text.data(), text.size());
}

}  // namespace runner::detail

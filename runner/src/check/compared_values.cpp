// The values of a failed comparison: both in full when short, else cut around their first
// difference, and a diff of the lines of multi-line texts.
#include <algorithm>
#include <vector>

#include "check/compared_side.h"
#include "check/line_diff.h"
#include "check/text_escape.h"
#include "runner/show_value.h"

namespace runner::detail {

struct ComparedSide::Parts {
  enum class Kind { text, value, range };
  Kind kind = Kind::value;
  std::string_view text;  // the bytes of text
  std::string owned;      // the bytes of text the side keeps
  std::string shown;      // a value as show_value has it
  RangeRef range{};       // a range, walked through cursors
  std::string type;       // its type's name, when the two sides' types differ
};

ComparedSide::ComparedSide(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
ComparedSide::ComparedSide(ComparedSide&& other) noexcept = default;
ComparedSide::~ComparedSide() = default;

ComparedSide ComparedSide::text(std::string_view bytes) {
  auto parts = std::make_unique<Parts>();
  parts->kind = Parts::Kind::text;
  parts->text = bytes;
  return ComparedSide(std::move(parts));
}

ComparedSide ComparedSide::owned_text(std::string bytes) {
  auto parts = std::make_unique<Parts>();
  parts->kind = Parts::Kind::text;
  parts->owned = std::move(bytes);
  parts->text = parts->owned;
  return ComparedSide(std::move(parts));
}

ComparedSide ComparedSide::value(std::string shown) {
  auto parts = std::make_unique<Parts>();
  parts->shown = std::move(shown);
  return ComparedSide(std::move(parts));
}

ComparedSide ComparedSide::range(RangeRef range) {
  auto parts = std::make_unique<Parts>();
  parts->kind = Parts::Kind::range;
  parts->range = range;
  return ComparedSide(std::move(parts));
}

void ComparedSide::name_type(std::string name) {
  parts_->type = std::move(name);
}

namespace {

using Kind = ComparedSide::Parts::Kind;

constexpr std::size_t NONE = std::string_view::npos;
// A text longer than this, in characters shown between its quotes, is cut to this.
constexpr std::size_t LONG_TEXT = 80;
// Characters kept before the first difference of a cut text.
constexpr std::size_t TEXT_BEFORE = 24;
// A range of more elements than this is cut to this many.
constexpr std::size_t LONG_RANGE = 16;
// Elements kept before the first difference of a cut range.
constexpr std::size_t RANGE_BEFORE = 5;

// Whether `text` shows as more than LONG_TEXT characters; reads no further than that.
bool is_long_text(std::string_view text, const EscapeStyle& style) {
  std::size_t width = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    ShownPiece piece = shown_piece(text, offset, style);
    width += piece.width;
    if (width > LONG_TEXT) return true;
    offset += piece.size;
  }
  return false;
}

// The text in quotes from byte `start`, where a piece begins, at most LONG_TEXT characters of
// it, with "..." outside the quotes where something was cut.
std::string text_window(std::string_view text, std::size_t start, const EscapeStyle& style) {
  std::string out = start > 0 ? "...\"" : "\"";
  std::size_t width = 0;
  std::size_t offset = start;
  while (offset < text.size()) {
    ShownPiece piece = shown_piece(text, offset, style);
    if (width + piece.width > LONG_TEXT) break;
    out += piece.shown;
    width += piece.width;
    offset += piece.size;
  }
  out += '"';
  return offset < text.size() ? out + "..." : out;
}

// The first byte at or after `offset` that begins a piece. Pieces are taken from the start of
// the text, but a byte that does not continue a UTF-8 sequence always begins one, and so does
// a fourth continuation byte in a row, which no sequence can hold.
std::size_t piece_start_from(std::string_view text, std::size_t offset) {
  for (int skipped = 0; skipped < 3 && offset < text.size() &&
                        (static_cast<unsigned char>(text[offset]) & 0xc0) == 0x80;
       ++skipped) {
    ++offset;
  }
  return offset;
}

// Where both cut texts start: up to TEXT_BEFORE characters before the piece of `text` that
// holds byte `difference` (or before its end, when it stops there). Only the bytes just before
// the difference are read, so that a text of any size costs little.
std::size_t text_window_start(std::string_view text, std::size_t difference,
                              const EscapeStyle& style) {
  // A piece is at most 4 bytes long and at least one character wide.
  constexpr std::size_t REACH = 4 * TEXT_BEFORE + 4;
  std::size_t offset = difference > REACH ? piece_start_from(text, difference - REACH) : 0;
  std::vector<std::size_t> starts;
  std::vector<std::size_t> widths;
  while (offset < text.size()) {
    ShownPiece piece = shown_piece(text, offset, style);
    if (offset + piece.size > difference) break;  // the piece that holds the difference
    starts.push_back(offset);
    widths.push_back(piece.width);
    offset += piece.size;
  }
  std::size_t start = offset;
  for (std::size_t i = starts.size(), width = 0; i > 0 && width + widths[i - 1] <= TEXT_BEFORE;
       --i) {
    width += widths[i - 1];
    start = starts[i - 1];
  }
  return start;
}

std::size_t first_text_difference(std::string_view left, std::string_view right) {
  auto [l, r] = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
  if (l == left.end() && r == right.end()) return NONE;
  return static_cast<std::size_t>(l - left.begin());
}

std::size_t range_size(RangeRef range) {
  std::size_t size = 0;
  for (RangeCursorPtr cursor = open_cursor(range); !range.ops->at_end(cursor.get());
       range.ops->next(cursor.get())) {
    ++size;
  }
  return size;
}

// Both ranges' sizes, and the index of their first difference (NONE when there is none).
struct RangesApart {
  std::size_t left_size = 0;
  std::size_t right_size = 0;
  std::size_t difference = NONE;
};

// Walks both ranges once. Elements of one range type compare by their operator==; elements
// of ranges of different types (or without operator==) by their texts.
RangesApart ranges_apart(RangeRef left, RangeRef right) {
  bool (*equal)(const void*, const void*) = left.ops == right.ops ? left.ops->equal : nullptr;
  RangesApart apart;
  RangeCursorPtr l = open_cursor(left);
  RangeCursorPtr r = open_cursor(right);
  while (!left.ops->at_end(l.get()) && !right.ops->at_end(r.get())) {
    bool same = equal != nullptr ? equal(l.get(), r.get())
                                 : element_text(left, l.get()) == element_text(right, r.get());
    if (!same) {
      apart.difference = apart.left_size;
      break;
    }
    ++apart.left_size;
    ++apart.right_size;
    left.ops->next(l.get());
    right.ops->next(r.get());
  }
  for (; !left.ops->at_end(l.get()); left.ops->next(l.get())) ++apart.left_size;
  for (; !right.ops->at_end(r.get()); right.ops->next(r.get())) ++apart.right_size;
  if (apart.difference == NONE && apart.left_size != apart.right_size) {
    apart.difference = std::min(apart.left_size, apart.right_size);
  }
  return apart;
}

// A range's elements from `start`, at most LONG_RANGE of them, "..." standing for the rest;
// `size` is the range's.
std::string range_window(RangeRef range, std::size_t start, std::size_t size) {
  bool keyed = range.ops->keyed;
  std::string out = keyed ? "{" : "[";
  std::size_t end = std::min(size, start + LONG_RANGE);
  if (start > 0) out += end > start ? "..., " : "...";
  RangeCursorPtr cursor = open_cursor(range);
  for (std::size_t i = 0; i < end && !range.ops->at_end(cursor.get());
       ++i, range.ops->next(cursor.get())) {
    if (i < start) continue;
    if (i != start) out += ", ";
    out += element_text(range, cursor.get());
  }
  if (end < size) out += ", ...";
  return out + (keyed ? "}" : "]");
}

// A side compared with a side of another kind: in full, or its start when it is long.
std::string shown_alone(const ComparedSide::Parts& side) {
  switch (side.kind) {
    case Kind::text:
      return text_window(side.text, 0, EscapeStyle{});
    case Kind::range:
      return range_window(side.range, 0, range_size(side.range));
    case Kind::value:
      break;
  }
  return side.shown;
}

struct Layout {
  std::string left;
  std::string right;
  std::vector<std::string> notes;  // lines under the two values
};

Layout compared_texts(std::string_view left, std::string_view right) {
  EscapeStyle style;
  style.ascii_only = !is_valid_utf8(left) || !is_valid_utf8(right);
  std::size_t difference = first_text_difference(left, right);
  Layout layout;
  if (!is_long_text(left, style) && !is_long_text(right, style)) {
    layout.left = text_window(left, 0, style);
    layout.right = text_window(right, 0, style);
  } else {
    // One start for both, so that the first difference stands in the same column.
    std::size_t start = difference == NONE ? 0 : text_window_start(left, difference, style);
    layout.left = text_window(left, start, style);
    layout.right = text_window(right, start, style);
    if (difference != NONE) {
      layout.notes.push_back(" first difference at byte " + std::to_string(difference) +
                             " (left: " + std::to_string(left.size()) +
                             " bytes, right: " + std::to_string(right.size()) + " bytes)");
    }
  }
  bool lines = left.find('\n') != NONE || right.find('\n') != NONE;
  if (difference != NONE && lines) {
    EscapeStyle line_style = style;
    line_style.quote = '\0';
    line_style.escape_backslash = false;
    layout.notes.push_back(line_diff(left, right, line_style));
  }
  return layout;
}

Layout compared_ranges(RangeRef left, RangeRef right) {
  RangesApart apart = ranges_apart(left, right);
  Layout layout;
  if (apart.left_size <= LONG_RANGE && apart.right_size <= LONG_RANGE) {
    layout.left = range_window(left, 0, apart.left_size);
    layout.right = range_window(right, 0, apart.right_size);
    return layout;
  }
  std::size_t difference = apart.difference;
  std::size_t start = 0;
  if (difference != NONE && difference > RANGE_BEFORE) start = difference - RANGE_BEFORE;
  layout.left = range_window(left, start, apart.left_size);
  layout.right = range_window(right, start, apart.right_size);
  if (difference != NONE) {
    layout.notes.push_back(" first difference at index " + std::to_string(difference) +
                           " (left: " + std::to_string(apart.left_size) +
                           " elements, right: " + std::to_string(apart.right_size) + " elements)");
  }
  return layout;
}

}  // namespace

std::string compared_sides(const ComparedSide& left_side, const ComparedSide& right_side) {
  const ComparedSide::Parts& left = *left_side.parts_;
  const ComparedSide::Parts& right = *right_side.parts_;
  Layout layout;
  if (left.kind == Kind::text && right.kind == Kind::text) {
    layout = compared_texts(left.text, right.text);
  } else if (left.kind == Kind::range && right.kind == Kind::range) {
    layout = compared_ranges(left.range, right.range);
  } else {
    layout.left = shown_alone(left);
    layout.right = shown_alone(right);
  }
  // Values of different types can show alike (0.1f and 0.1): their types tell them apart.
  // Texts and ranges that show alike hold alike.
  if (layout.left == layout.right && !left.type.empty() && left.kind == Kind::value &&
      right.kind == Kind::value) {
    layout.left += " (" + left.type + ")";
    layout.right += " (" + right.type + ")";
  }
  std::string text = "  left: " + layout.left + "\n right: " + layout.right;
  for (const std::string& note : layout.notes) text += "\n" + note;
  return text;
}

}  // namespace runner::detail

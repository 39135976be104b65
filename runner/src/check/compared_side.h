// One side of a failed comparison, as compared_sides lays the two out.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runner/detail/value_ref.h"

namespace runner::detail {

// Gives a cursor back to its range when a walk ends, however it ends.
struct CursorCloser {
  const RangeOps* ops;
  void operator()(void* cursor) const noexcept { ops->close(cursor); }
};
using RangeCursorPtr = std::unique_ptr<void, CursorCloser>;

// A cursor at the first element of the range.
RangeCursorPtr open_cursor(RangeRef range);
// The text of the element under the cursor, as show_value shows it inside its range.
std::string element_text(RangeRef range, const void* cursor);

// One side of a failed comparison: text by its bytes (which must outlive the side, unless the
// side keeps them), a range walked through cursors (which must outlive the side too), anything
// else by its show_value text.
class ComparedSide {
 public:
  // Text, by its bytes.
  static ComparedSide text(std::string_view bytes);
  // Text the side keeps: converted from another character type.
  static ComparedSide owned_text(std::string bytes);
  // Any other value, by its show_value text.
  static ComparedSide value(std::string shown);
  // A range, walked only as far as its layout needs.
  static ComparedSide range(RangeRef range);
  // The name of the value's type, shown when both sides would otherwise show alike.
  void name_type(std::string name);

  ComparedSide(ComparedSide&& other) noexcept;
  ~ComparedSide();

  // What the side holds, defined where it is laid out.
  struct Parts;

 private:
  explicit ComparedSide(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;

  friend std::string compared_sides(const ComparedSide& left, const ComparedSide& right);
};

// compared_values's text for two sides.
std::string compared_sides(const ComparedSide& left, const ComparedSide& right);

}  // namespace runner::detail

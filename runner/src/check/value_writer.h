// Where the description of a value (runner/detail/value_ref.h) becomes text: show_value's
// text, or one side of a failed comparison.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/compared_side.h"
#include "runner/detail/value_ref.h"

namespace runner::detail {

class ValueWriter {
 public:
  // As show_value's text, or (`as_side`) as one side of a comparison, where text and ranges
  // keep their parts.
  explicit ValueWriter(bool as_side) : as_side_(as_side) {}

  // Text already in the form it shows.
  void append(std::string_view shown) { shown_ += shown; }
  void text(std::string_view bytes);
  // Text converted to UTF-8, which the writer keeps.
  void owned_text(std::string bytes);
  // A range: as a side, kept for the comparison to walk; else its elements, one by one.
  void range(RangeRef range);
  // A list of items between `open` and `close`: as a side, a range keeps its elements.
  void begin_list(const char* open, const char* close, bool is_range);
  void add_item(std::string shown);
  void end_list();

  // What was written, as show_value's text.
  std::string take_shown() { return std::move(shown_); }
  // What was written, as a side of a comparison.
  ComparedSide take_side();
  // The one item written, as a range's element.
  std::string take_item() { return elements_.empty() ? std::string() : std::move(elements_[0]); }

 private:
  enum class Kind { value, text, owned_text, range, walked_range };
  bool as_side_;
  Kind kind_ = Kind::value;
  std::string shown_;
  std::string_view text_;
  std::string owned_;
  RangeRef range_{};
  bool keyed_ = false;
  bool first_ = true;
  const char* close_ = "";
  std::vector<std::string> elements_;
};

}  // namespace runner::detail

// One side of a failed comparison, as compared_sides lays the two out.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace runner::detail {

// One side of a failed comparison: text by its bytes (which must outlive the side), a range
// by its elements' texts, anything else by its show_value text.
class ComparedSide {
 public:
  // Text, by its bytes.
  static ComparedSide text(std::string_view bytes);
  // Any other value, by its show_value text.
  static ComparedSide value(std::string shown);
  // A range; `keyed` for a map, shown in braces. Its elements follow through add_element.
  static ComparedSide range(bool keyed);
  void add_element(std::string shown);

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

// How failed checks show the values they compared.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <ostream>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace runner {

template <class T>
std::string show_value(const T& value);

namespace detail {

// `text` in double quotes; quotes, backslashes, control characters and bytes that are not
// part of valid UTF-8 are escaped.
std::string quoted_text(std::string_view text);
// `c` in single quotes, escaped as in quoted_text.
std::string quoted_char(char c);
// The bytes of an object in memory order, as two-digit hex numbers separated by spaces.
std::string hex_bytes(const void* data, std::size_t size);
// The shortest text that reads back as exactly `value`, so that two values that differ never
// show alike (0.30000000000000004 against 0.3, not 0.3 against 0.3).
std::string float_text(float value);
std::string float_text(double value);
std::string float_text(long double value);
// The name of a type as written in source (demangled where the platform allows).
std::string type_name(const std::type_info& type);
// What a value of an empty class shows: "nullopt" for std::nullopt_t, else its type's name
// (it holds nothing else to show).
std::string empty_value_text(const std::type_info& type);

template <class T>
concept CharPointer =
    std::is_pointer_v<T> && std::is_same_v < std::remove_cv_t<std::remove_pointer_t<T>>,
char > ;
template <class T>
concept CharArray =
    std::is_array_v<T> && std::is_same_v < std::remove_cv_t<std::remove_extent_t<T>>,
char > ;
// Text in C form: compared and shown by content, not by address.
template <class T>
concept CString = CharPointer<T> || CharArray<T>;

// A type whose operator<< shows its value: not an array or a function or member pointer,
// which would print as an address or as a bool.
template <class T>
concept StreamsItsValue =
    !std::is_array_v<T> && !std::is_member_pointer_v<T> &&
    !(std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>)&&requires(
        std::ostream & out, const T& value) {
  out << value;
};

// The standard value shapes are recognised by their members, so that this header needs none
// of the headers that define them; the user's file has included whichever it compares.

// std::optional and its kind: empty or holding one value.
template <class T>
concept OptionalLike = requires(const T& value) {
  { value.has_value() } -> std::convertible_to<bool>;
  *value;
  typename T::value_type;
};

// std::variant and its kind: one of several alternatives, reached through visit().
template <class T>
concept VariantLike = requires(const T& value) {
  { value.valueless_by_exception() } -> std::convertible_to<bool>;
  { value.index() } -> std::convertible_to<std::size_t>;
};

// std::pair, std::tuple and any type that structured bindings take apart by tuple_size.
template <class T>
concept TupleLike = requires {
  std::tuple_size<T>::value;
};

// A range of key and value pairs: std::map, std::unordered_map and their kind.
template <class T>
concept MapLike = std::ranges::input_range<const T> && requires {
  typename T::key_type;
  typename T::mapped_type;
} && requires(const std::ranges::range_value_t<const T>& element) {
  element.first;
  element.second;
};

// Which of show_value's forms a type takes, in the order of precedence.
enum class ValueShape {
  boolean,
  null,
  character,
  small_integer,
  floating,
  char_array,
  char_pointer,
  text,
  streamed,
  enumeration,
  optional,
  variant,
  map,
  range,
  tuple,
  empty,
  bytes,
  named_type
};

// The form show_value gives a T; compared_values takes text and ranges apart by the same.
template <class T>
constexpr ValueShape value_shape() {
  if constexpr (std::is_same_v<T, bool>) {
    return ValueShape::boolean;
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return ValueShape::null;
  } else if constexpr (std::is_same_v<T, char>) {
    return ValueShape::character;
  } else if constexpr (std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>) {
    return ValueShape::small_integer;
  } else if constexpr (std::is_floating_point_v<T>) {
    return ValueShape::floating;
  } else if constexpr (CharArray<T>) {
    return ValueShape::char_array;
  } else if constexpr (CharPointer<T>) {
    return ValueShape::char_pointer;
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return ValueShape::text;
  } else if constexpr (StreamsItsValue<T>) {
    return ValueShape::streamed;
  } else if constexpr (std::is_enum_v<T>) {
    return ValueShape::enumeration;
  } else if constexpr (OptionalLike<T>) {
    return ValueShape::optional;
  } else if constexpr (VariantLike<T>) {
    return ValueShape::variant;
  } else if constexpr (MapLike<T>) {
    return ValueShape::map;
  } else if constexpr (std::ranges::input_range<const T>) {
    return ValueShape::range;
  } else if constexpr (TupleLike<T>) {
    return ValueShape::tuple;
  } else if constexpr (std::is_empty_v<T>) {
    return ValueShape::empty;
  } else if constexpr (std::is_trivially_copyable_v<T>) {
    return ValueShape::bytes;
  } else {
    return ValueShape::named_type;
  }
}

// A char array's text: up to its first NUL, never past its end.
template <std::size_t N>
std::string_view array_text(const char (&text)[N]) {
  const char* end = std::char_traits<char>::find(text, N, '\0');
  return std::string_view(text, end != nullptr ? static_cast<std::size_t>(end - text) : N);
}

// Element I of a tuple-like value: its member get, else the get that argument-dependent
// lookup finds beside the type (std::get for the standard ones).
template <std::size_t I, class T>
decltype(auto) tuple_part(const T& value) {
  if constexpr (requires { value.template get<I>(); }) {
    return value.template get<I>();
  } else {
    return get<I>(value);
  }
}

// "(a, b, c)" from the parts of a tuple-like value.
template <class T, std::size_t... I>
std::string tuple_text(const T& value, std::index_sequence<I...>) {
  std::string text = "(";
  ((text += I == 0 ? "" : ", ", text += show_value(tuple_part<I>(value))), ...);
  return text + ")";
}

// One element of a range as the range shows it: "key: value" in a map.
template <bool Keyed, class E>
std::string element_text(const E& element) {
  if constexpr (Keyed) {
    return show_value(element.first) + ": " + show_value(element.second);
  } else {
    return show_value(element);
  }
}

}  // namespace detail

// The text a failed check shows for `value`: text (std::string, std::string_view, C strings)
// in double quotes with escapes; a char in single quotes; bool as true or false; nullptr;
// signed and unsigned char as numbers; floating-point numbers in full (the shortest text that
// reads back as the same value); otherwise operator<< when the type has one; a scoped
// enum as its number; an optional as optional(value) or nullopt; a variant as the value it
// holds; a map as {key: value, ...}; any other range as [a, b]; a pair or tuple as (a, b);
// an empty class as its type's name; any other trivially copyable value as its bytes in hex;
// else the name of its type. Values inside others show the same way.
template <class T>
std::string show_value(const T& value) {
  using detail::ValueShape;
  constexpr ValueShape shape = detail::value_shape<T>();
  if constexpr (shape == ValueShape::boolean) {
    return value ? "true" : "false";
  } else if constexpr (shape == ValueShape::null) {
    return "nullptr";
  } else if constexpr (shape == ValueShape::character) {
    return detail::quoted_char(value);
  } else if constexpr (shape == ValueShape::small_integer) {
    return std::to_string(static_cast<int>(value));
  } else if constexpr (shape == ValueShape::floating) {
    return detail::float_text(value);
  } else if constexpr (shape == ValueShape::char_array) {
    return detail::quoted_text(detail::array_text(value));
  } else if constexpr (shape == ValueShape::char_pointer) {
    return value == nullptr ? "nullptr" : detail::quoted_text(value);
  } else if constexpr (shape == ValueShape::text) {
    return detail::quoted_text(std::string_view(value));
  } else if constexpr (shape == ValueShape::streamed) {
    std::ostringstream out;
    out << value;
    return out.str();
  } else if constexpr (shape == ValueShape::enumeration) {
    return std::to_string(+static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (shape == ValueShape::optional) {
    return value.has_value() ? "optional(" + show_value(*value) + ")" : "nullopt";
  } else if constexpr (shape == ValueShape::variant) {
    if (value.valueless_by_exception()) return "valueless_by_exception";
    return visit([](const auto& held) { return show_value(held); }, value);
  } else if constexpr (shape == ValueShape::map || shape == ValueShape::range) {
    constexpr bool keyed = shape == ValueShape::map;
    std::string text = keyed ? "{" : "[";
    bool first = true;
    for (const auto& element : value) {
      if (!first) text += ", ";
      first = false;
      text += detail::element_text<keyed>(element);
    }
    return text + (keyed ? "}" : "]");
  } else if constexpr (shape == ValueShape::tuple) {
    return detail::tuple_text(value, std::make_index_sequence<std::tuple_size<T>::value>());
  } else if constexpr (shape == ValueShape::empty) {
    return detail::empty_value_text(typeid(T));
  } else if constexpr (shape == ValueShape::bytes) {
    return detail::hex_bytes(std::addressof(value), sizeof(T));
  } else {
    return detail::type_name(typeid(T));
  }
}

namespace detail {

// One side of a failed comparison as compared_values lays it out: text by its bytes (which
// must outlive the side), a range by its elements' texts, anything else by show_value.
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

// One side of a comparison, gathered for compared_sides.
template <class T>
ComparedSide compared_side(const T& value) {
  constexpr ValueShape shape = value_shape<T>();
  if constexpr (shape == ValueShape::char_array) {
    return ComparedSide::text(array_text(value));
  } else if constexpr (shape == ValueShape::char_pointer) {
    return value == nullptr ? ComparedSide::value("nullptr") : ComparedSide::text(value);
  } else if constexpr (shape == ValueShape::text) {
    return ComparedSide::text(std::string_view(value));
  } else if constexpr (shape == ValueShape::map || shape == ValueShape::range) {
    constexpr bool keyed = shape == ValueShape::map;
    ComparedSide side = ComparedSide::range(keyed);
    for (const auto& element : value) side.add_element(element_text<keyed>(element));
    return side;
  } else {
    return ComparedSide::value(show_value(value));
  }
}

// The lines a failed comparison shows under its first line: "  left: A\n right: B", then,
// where they help, lines that point at the first difference. No newline at either end.
// Short values show exactly as show_value has them. Two texts of which either is not valid
// UTF-8 both show every byte past ASCII escaped. Texts over 80 characters and ranges over 16
// elements are cut around their first difference ("..." where cut), with a line giving its
// index; texts of several lines that differ are followed by a diff of their lines.
template <class L, class R>
std::string compared_values(const L& left, const R& right) {
  return compared_sides(compared_side(left), compared_side(right));
}

}  // namespace detail

}  // namespace runner
